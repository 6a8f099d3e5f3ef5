/*
 * Fills a colleague's texts from a dictionary, looking up each key on its own through
 * userInfoString, so one absent value does not keep the others from being read and the caller gets
 * a model even from an empty dictionary.
 */
#include "app/contacts/ContactModel.h"

#include "app/shell/UserInfo.h"

ContactModel ContactModel::initWithDictionary(const platform::Dictionary& dictionary)
{
    ContactModel contact;
    contact.strDepartment = userInfoString(dictionary, "department");
    contact.strPersonID = userInfoString(dictionary, "id");
    contact.strMainPhone = userInfoString(dictionary, "main_phone");
    contact.strName = userInfoString(dictionary, "name");
    contact.strPlace = userInfoString(dictionary, "place");
    contact.strStation = userInfoString(dictionary, "station");
    contact.strType = userInfoString(dictionary, "type");
    contact.strUserName = userInfoString(dictionary, "user_name");
    contact.strWorkState = userInfoString(dictionary, "work_state");
    return contact;
}
