#pragma once
// The signed-in user's assistants in the main database: the table
// "Assaistant_<user id>", the view "AssaistantSessionView_<user id>" that
// joins each assistant with its unread count and last message from
// "Session_<user id>", and the gift pair "Gift_<user id>" and
// "Giftimages_<user id>". The user id is read at every call, so after a
// change of user the same calls reach the other user's tables. Values are
// bound; failures are not reported (reads give empty lists). Lists come in
// the integer order of the rows' first column, whatever the statement asked
// for. Main thread.

#include "app/shell/SqlDabase.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <vector>

class AssistantEntity;
class AssistantGiftItem;

class AssaistantDataHandle {
public:
    using Row = std::vector<std::string>;
    using EntityList = std::vector<std::shared_ptr<AssistantEntity>>;

    AssaistantDataHandle() = delete;

    // The rows of a statement ascending by the integer value of their first
    // value (the row id), which is the order they were stored in.
    static std::vector<Row> rowsByFirstValue(const SqlDabase::Rows& rows);

    static std::string assaistantTableName();   // "Assaistant_<user id>"
    static std::string assaistantSessionViewName(); // "AssaistantSessionView_<user id>"

    static void createAssaistantTable();
    // REQUIRES: the message table "Session_<user id>" exists.
    static void createAssaistantSessionView();

    static void insertWithItem(const AssistantEntity& item);
    static void insertWithIDNameChinese_nameStatusIntroduceHead_img(int ua_id, const std::string& name,
                                                                  const std::string& chinese_name, short status,
                                                                  const std::string& introduce,
                                                                  const std::string& head_img);
    // Name, Chinese name, status, introduction and portrait of the rows with
    // the entity's id.
    static void updateWithUa_item(const AssistantEntity& item);
    static void updateWithUa_idNameChinese_nameStatusIntroduceHead_img(int ua_id, const std::string& name,
                                                                     const std::string& chinese_name, short status,
                                                                     const std::string& introduce,
                                                                     const std::string& head_img);
    static void removeWithUa_id(int ua_id);
    static void removeAll();
    // removeAll, then the downloaded portraits (the folder "portrait" of the
    // documents folder and nothing else).
    static void removeAllDataAndFile();

    // {"ua_id", "value": the large picture's address} per assistant.
    static std::vector<platform::Dictionary> getAssaistantsImageURL();
    // Every assistant of the view, in the order they were stored.
    static EntityList getAssaistants();
    // The chief assistants (status 2).
    static EntityList getDefualtAssaistant();
    // The stored assistants with this id: id, name, Chinese name, status,
    // introduction and portrait address.
    static EntityList getAssaistantWithUa_id(int ua_id);
    // {"title", "value"} for the eleven profile texts of the first row with
    // this id; empty when there is none.
    static std::vector<platform::Dictionary> getAssaistantDetailInfo(const std::string& ua_id);
    // {"ua_id", "name", "chinese_name", "status", "introduce", "head_img"}
    // from values 1 to 6 of a table row.
    static platform::Dictionary getAssaistantDictionaryWithValue(const Row& row);
    static std::shared_ptr<AssistantEntity> getAssistantEntityWithValue(const Row& row);
    // One entity per view row, ascending by the integer value of the first value.
    static EntityList sortAssaistantsByUa_id(const SqlDabase::Rows& rows);

    static void createGiftTable();
    // The gift row and one frame row per entry of `m_images`.
    static void insertGiftWithID(const AssistantGiftItem& item);
    // Updates the gift with the item's code; an item with frames replaces
    // the gift's frame rows.
    static void updateGiftWithItem(const AssistantGiftItem& item);
    static std::vector<std::shared_ptr<AssistantGiftItem>> getGiftList();
};
