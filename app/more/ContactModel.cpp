/*
 * Builds a contact record by passing each field's key through one lookup helper, so an absent key
 * or a value of another type leaves just that field empty instead of failing the record.
 */
#include "app/more/ContactModel.h"

std::optional<std::string> textUnderKey(const platform::Dictionary& dictionary, const char* key)
{
    auto found = dictionary.find(key);
    // A number under "id" counts as missing, since nothing is converted to text; an empty string
    // is kept as a present value.
    if (found == dictionary.end() || !found->second.isString())
        return std::nullopt;
    return found->second.string();
}

ContactModel ContactModel::initWithDictionary(const platform::Dictionary& dictionary)
{
    ContactModel contact;
    contact.strDepartment = textUnderKey(dictionary, "department");
    contact.strPersonID = textUnderKey(dictionary, "id");
    contact.strMainPhone = textUnderKey(dictionary, "main_phone");
    contact.strName = textUnderKey(dictionary, "name");
    contact.strPlace = textUnderKey(dictionary, "place");
    contact.strStation = textUnderKey(dictionary, "station");
    contact.strType = textUnderKey(dictionary, "type");
    contact.strUserName = textUnderKey(dictionary, "user_name");
    contact.strWorkState = textUnderKey(dictionary, "work_state");
    return contact;
}
