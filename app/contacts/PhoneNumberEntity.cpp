/*
 * Turns one number record into a screen-layer entity, taking over its number and its kind
 * unchanged.
 */
#include "app/contacts/PhoneNumberEntity.h"

std::shared_ptr<PhoneNumberEntity> PhoneNumberEntity::initWithPhoneNumberl(
    const IMoreCallback::OrgPublicPhoneNumberItemStruct& item)
{
    auto entity = std::make_shared<PhoneNumberEntity>();
    entity->setPhoneNumber(item.phone_number);
    entity->setPhoneType(item.kind);
    return entity;
}
