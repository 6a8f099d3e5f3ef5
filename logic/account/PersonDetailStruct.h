#pragma once
// The account service's person record: the signed-in user as the person
// detail answer describes them. A plain value; copies are independent.
// Any thread (it holds no shared state).

#include <cstdint>
#include <string>
#include <vector>

struct PersonDetailStruct {
    // One typed phone entry (version 2 of the answer).
    struct domainPhoneStruct {
        std::string phone_type;
        std::string phone_number;
    };

    // One colleague (version 2: the manager).
    struct contactInfo {
        std::string department;
        std::string id;
        std::string main_phone;
        std::string name;
        std::string place;
        std::string station;
        std::string type;
        std::string user_name;
        std::string work_state;
    };

    std::string person_id;
    std::string id_code;
    std::string email;
    std::string department;
    std::string place;
    std::string station;
    std::string name;
    std::string work_state;
    std::int32_t work_state_start { 0 }; // seconds since 1970
    std::int32_t work_state_end { 0 };
    std::string work_state_desc;
    std::vector<std::string> business_phones; // version 1
    std::vector<std::string> personal_phones; // version 1
    std::vector<domainPhoneStruct> calls;     // version 2
    contactInfo manager;                      // version 2
    std::vector<contactInfo> direct_reports;  // never filled by an answer
};
