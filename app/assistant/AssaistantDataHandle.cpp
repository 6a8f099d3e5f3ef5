/*
 * Keeps a user's assistants, their conversation summary and their gifts in SQLite through the
 * shared GlobalDB. Names are built from a base text and the current user id on every call. Where a
 * statement is put together here the name is quoted first, and a name that cannot be quoted ends
 * the work with an empty result or no change. Rows come back as text and are turned into entities,
 * gift items or dictionaries by column position, so a column list and the code that reads it by
 * index have to change together.
 */
#include "app/assistant/AssaistantDataHandle.h"
#include "app/shell/SqlDabase.h"

#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/Utility.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

GlobalDB& assistantDb() { return GlobalDB::shareDB(); }

// The plain name, for GlobalDB calls that take a table name as an argument. With the base "Gift_"
// and the user id 42 it gives "Gift_42".
std::string perUser(const char* base) { return base + Utility::getUserID(); }

// For names that become part of SQL text, where a bound value cannot stand. An empty optional
// means there is no usable identifier, so callers test it before building a statement.
std::optional<std::string> quotedPerUser(const char* base) { return SqlDabase::quotedIdentifier(perUser(base)); }

// Reads up to the first character that is not part of the number: "12ab" gives 12, empty text or
// text without a leading number gives 0. Values out of range stop at the limits of long long.
long long leadingInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Rows of "SELECT <field list> FROM <view><tail>".
SqlDabase::Rows queryView(const std::string& tail = {})
{
    // The tail is joined on as it stands, neither quoted nor bound, so it has to begin with a
    // space and should be constant text.
    const auto view = quotedPerUser("AssaistantSessionView_");
    if (!view)
        return {};
    return assistantDb().Query(std::string("SELECT ") + AssistantEntity::kFieldList + " FROM " + *view + tail);
}

// insertWithItem pairs these names with its values by position, so both lists need the same length
// and order. Here head_img comes before introduce, the reverse of the update statement below.
const std::vector<std::string> kAssistantColumns { "ua_id", "name", "chinese_name", "status", "head_img", "introduce",
                                                   "skills", "personality", "speciality", "tall", "weight", "blood",
                                                   "constellation", "hobby", "favorites", "bwh", "assistant_image",
                                                   "selfNo" };

// A row made the chief steps every other chief down: the table never holds two.
void updateAssistantRow(long long ua_id, const SqlDabase::Values& values)
{
    // The values follow the placeholders of the second statement: name, chinese_name, status,
    // introduce, head_img. The status is therefore at index 2.
    const auto table = quotedPerUser("Assaistant_");
    // Only a row that becomes chief touches the others. If assistant 7 is chief and 9 is updated
    // with status "2", this statement first sets 7 back to 1 and the next one sets 9 to 2. An
    // update with status "1" skips it.
    if (table && values.size() > 2 && values[2] == "2")
        assistantDb().UpdateSQL("UPDATE " + *table + " SET status = 1 WHERE status = 2 AND ua_id <> "
                                    + std::to_string(ua_id),
                                {});
    if (table)
        assistantDb().UpdateSQL("UPDATE " + *table
                                    + " SET name = ?, chinese_name = ?, status = ?, introduce = ?, head_img = ?"
                                      " WHERE ua_id = "
                                    + std::to_string(ua_id),
                                values);
}

// Stores the frames in the order of m_images, one row each, tied to the gift by its code in the
// alias column. The growing row id is what lets getGiftList return them in the same order.
void insertGiftImages(const AssistantGiftItem& item)
{
    for (const std::string& image : item.m_images)
        assistantDb().InsertFieldsValues(perUser("Giftimages_"), { "alias", "gift_image" }, { item.m_giftCode, image });
}

// Whole units only: 12.6 is stored as "13", so a fraction does not come back when getGiftList
// reads the price.
std::string priceText(double price)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", price);
    return text;
}

} // namespace

std::vector<AssaistantDataHandle::Row> AssaistantDataHandle::rowsByFirstValue(const SqlDabase::Rows& rows)
{
    // The keys of the result are dropped and only the rows kept; their order is rebuilt from the
    // first column.
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const auto& [key, row] : rows)
        sorted.push_back(row);
    // Compared as numbers because the values are text, where "10" would come before "9". An empty
    // row counts as 0, and the stable sort leaves rows with equal numbers in the order they came.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
        return leadingInteger(a.empty() ? std::string() : a.front())
            < leadingInteger(b.empty() ? std::string() : b.front());
    });
    return sorted;
}

std::string AssaistantDataHandle::assaistantTableName() { return perUser("Assaistant_"); }

std::string AssaistantDataHandle::assaistantSessionViewName() { return perUser("AssaistantSessionView_"); }

void AssaistantDataHandle::createAssaistantTable()
{
    // An existing table is left as it is, so a column added to this text does not reach stores
    // that already have the table. There is no unique rule on ua_id: inserting the same assistant
    // again adds a second row with its own id.
    assistantDb().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, ua_id INTEGER, name VARCHAR(20), "
        "chinese_name VARCHAR(20), status short, introduce TEXT, head_img VARCHAR(100), skills VARCHAR(20), "
        "personality VARCHAR(30), speciality VARCHAR(20), tall VARCHAR(20), weight VARCHAR(20), blood VARCHAR(20), "
        "constellation VARCHAR(20), hobby TEXT, favorites TEXT, bwh VARCHAR(20), assistant_image VARCHAR(100), "
        "selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60))",
        assaistantTableName());
}

void AssaistantDataHandle::createAssaistantSessionView()
{
    // All three names are checked before the old view is dropped, so a name that cannot be quoted
    // leaves the existing view in place.
    const auto view = quotedPerUser("AssaistantSessionView_");
    const auto assistants = quotedPerUser("Assaistant_");
    const auto sessions = quotedPerUser("Session_");
    if (!view || !assistants || !sessions)
        return;
    // The latest messages come from SQLite's rule that the bare columns of a
    // max() group are those of the row holding the maximum; dates sort as text.
    // Without max() the unread part's text was any unread row's, so the view
    // is made again for stores that hold that older form.
    assistantDb().Execute("DROP VIEW IF EXISTS " + *view);
    // Part b covers unread messages (read = 0) and gives their count, newest text and date; part c
    // gives the newest message whether read or not. The left joins keep an assistant without
    // messages, with NULL in those columns. With three messages of which two are unread, num is 2,
    // and tmessage2 is the text of the latest of all three.
    assistantDb().Execute("CREATE VIEW  IF NOT EXISTS " + *view
                          + " AS  select a.*, b.num , b.tmessage, b.date, c.tmessage as tmessage2, c.date as date2 "
                            "from "
                          + *assistants
                          + " a left join (select ua_id,count(ua_id) as num , tmessage, max(date) date from " + *sessions
                          + " where read = 0 group by ua_id) b on a.ua_id = b.ua_id left join (select ua_id, "
                            "tmessage, max(date) date from "
                          + *sessions + " group by ua_id) c on a.ua_id = c.ua_id");
}

void AssaistantDataHandle::insertWithItem(const AssistantEntity& item)
{
    // The values have to stay in the order of kAssistantColumns. The row id is not given, so
    // SQLite assigns it, and later inserts sort after earlier ones.
    assistantDb().InsertFieldsValues(assaistantTableName(), kAssistantColumns,
                                     { item.m_ua_id, item.m_name, item.m_chinese_name, std::to_string(item.status()),
                                       item.m_head_img, item.m_introduce, item.skills, item.personality,
                                       item.speciality, item.tall, item.weight, item.blood, item.constellation,
                                       item.hobby, item.favorites, item.bwh, item.assistant_image, item.selfNo });
}

void AssaistantDataHandle::insertWithIDNameChinese_nameStatusIntroduceHead_img(int ua_id, const std::string& name,
                                                                             const std::string& chinese_name,
                                                                             short status,
                                                                             const std::string& introduce,
                                                                             const std::string& head_img)
{
    // The shorter form fills six columns and leaves the rest, such as skills and favorites, at
    // NULL. Its column list has introduce before head_img.
    assistantDb().InsertFieldsValues(assaistantTableName(),
                                     { "ua_id", "name", "chinese_name", "status", "introduce", "head_img" },
                                     { std::to_string(ua_id), name, chinese_name, std::to_string(status), introduce,
                                       head_img });
}

void AssaistantDataHandle::updateWithUa_item(const AssistantEntity& item)
{
    // The entity holds its id as text, so it is reduced to a number before it goes into the
    // statement; an id without leading digits becomes 0. Only the five listed columns are written,
    // and profile texts such as hobby stay as stored.
    updateAssistantRow(leadingInteger(item.m_ua_id), { item.m_name, item.m_chinese_name, std::to_string(item.status()),
                                                       item.m_introduce, item.m_head_img });
}

void AssaistantDataHandle::updateWithUa_idNameChinese_nameStatusIntroduceHead_img(int ua_id, const std::string& name,
                                                                                const std::string& chinese_name,
                                                                                short status,
                                                                                const std::string& introduce,
                                                                                const std::string& head_img)
{
    updateAssistantRow(ua_id, { name, chinese_name, std::to_string(status), introduce, head_img });
}

void AssaistantDataHandle::removeWithUa_id(int ua_id)
{
    // Every row with this id goes, duplicates included. Messages and gifts are in other tables and
    // are not touched.
    if (const auto table = quotedPerUser("Assaistant_"))
        assistantDb().DeleteSQL("DELETE FROM " + *table + " WHERE ua_id = " + std::to_string(ua_id));
}

void AssaistantDataHandle::removeAll()
{
    // Empties the assistant table but keeps it, so inserts work afterwards without creating it
    // again.
    if (const auto table = quotedPerUser("Assaistant_"))
        assistantDb().DeleteSQL("DELETE FROM " + *table);
}

void AssaistantDataHandle::removeAllDataAndFile()
{
    // The folder is removed even if the table name could not be quoted, since removeAll reports
    // nothing back.
    removeAll();
    std::error_code ignored; // a folder that is not there is fine
    std::filesystem::remove_all(AssistantEntity::portraitFolder(), ignored);
}

std::vector<platform::Dictionary> AssaistantDataHandle::getAssaistantsImageURL()
{
    std::vector<platform::Dictionary> list;
    const auto table = quotedPerUser("Assaistant_");
    if (!table)
        return list;
    for (const auto& [key, row] : assistantDb().Query("select ua_id, assistant_image from " + *table)) {
        // The size checks let a short row give empty text instead of a read past its end.
        list.push_back({ { "ua_id", row.size() > 0 ? row[0] : std::string() },
                         { "value", row.size() > 1 ? row[1] : std::string() } });
    }
    return list;
}

AssaistantDataHandle::EntityList AssaistantDataHandle::getAssaistants()
{
    // The ORDER BY of the statement does not decide the final order: sortAssaistantsByUa_id sorts
    // again by the first column of the field list.
    return sortAssaistantsByUa_id(queryView("  Order by ua_id ASC"));
}

AssaistantDataHandle::EntityList AssaistantDataHandle::getDefualtAssaistant()
{
    // Returns a list, because the query itself does not limit the number of rows with status 2.
    return sortAssaistantsByUa_id(queryView("  where status =  2"));
}

AssaistantDataHandle::EntityList AssaistantDataHandle::getAssaistantWithUa_id(int ua_id)
{
    EntityList list;
    const auto table = quotedPerUser("Assaistant_");
    if (!table)
        return list;
    // Read from the table rather than the view, so the entities carry no unread count or last
    // message. The id is an int and can be written straight into the text.
    const auto rows = assistantDb().Query("SELECT ua_id, name, chinese_name, status, introduce, head_img FROM "
                                          + *table + " WHERE ua_id=" + std::to_string(ua_id)
                                          + " Order by ua_id ASC");
    for (const Row& row : rowsByFirstValue(rows)) {
        // The six columns in the places of the view's field list.
        Row full(24);
        // Column i goes to slot i + 1, because slot 0 of a view row is not ua_id. The status,
        // column 3 here, lands in slot 4, where getAssaistantDictionaryWithValue reads it too.
        // Slots without a column stay empty text.
        const std::size_t places[] = { 1, 2, 3, 4, 5, 6 };
        for (std::size_t i = 0; i < row.size() && i < std::size(places); ++i)
            full[places[i]] = row[i];
        list.push_back(AssistantEntity::initAllWithAssistantDataValue(full));
    }
    return list;
}

std::vector<platform::Dictionary> AssaistantDataHandle::getAssaistantDetailInfo(const std::string& ua_id)
{
    std::vector<platform::Dictionary> list;
    const auto table = quotedPerUser("Assaistant_");
    if (!table)
        return list;
    // Sorting by id with a limit of one picks the earliest stored row when several share the
    // ua_id. The id is bound as text; the column's integer affinity makes "7" match the number 7.
    const auto rows = assistantDb().Query("SELECT name, chinese_name, blood, tall, weight, constellation, "
                                          "personality, hobby, skills, speciality, favorites FROM "
                                              + *table + " WHERE ua_id = ? ORDER BY id LIMIT 1",
                                          { ua_id });
    if (rows.empty())
        return list;
    const Row& row = rows.begin()->second;
    // Each title belongs to the selected column at the same place: index 2 is the blood type in
    // both. Adding or moving a column means changing both lists.
    const char* const titles[] = { "昵称", "姓名", "血型", "身高", "体重", "星座", "性格", "爱好", "技能", "专长", "最喜欢" };
    for (std::size_t i = 0; i < std::size(titles); ++i)
        list.push_back({ { "title", titles[i] }, { "value", SqlDabase::columnText(row, i) } });
    return list;
}

platform::Dictionary AssaistantDataHandle::getAssaistantDictionaryWithValue(const Row& row)
{
    // Reading starts at index 1, as index 0 is the row's own id and not the assistant's.
    auto value = [&row](std::size_t index) { return SqlDabase::columnText(row, index); };
    return { { "ua_id", value(1) },        { "name", value(2) },      { "chinese_name", value(3) },
             { "status", value(4) },       { "introduce", value(5) }, { "head_img", value(6) } };
}

std::shared_ptr<AssistantEntity> AssaistantDataHandle::getAssistantEntityWithValue(const Row& row)
{
    return AssistantEntity::initAllWithAssistantDataValue(row);
}

AssaistantDataHandle::EntityList AssaistantDataHandle::sortAssaistantsByUa_id(const SqlDabase::Rows& rows)
{
    EntityList list;
    // Despite the method's name the order follows the first value of the row; ua_id is the second.
    for (const Row& row : rowsByFirstValue(rows))
        list.push_back(getAssistantEntityWithValue(row));
    return list;
}

void AssaistantDataHandle::createGiftTable()
{
    // The alias column holds the gift's code. It is the only link to the image rows, with no
    // foreign key behind it, so the methods here keep the two tables in step themselves.
    assistantDb().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY,  name VARCHAR(20), alias VARCHAR(20), "
        "file_url VARCHAR(20), price VARCHAR(10), num VARCHAR(15),giftnote VARCHAR(50),selfNo VARCHAR(60))",
        perUser("Gift_"));
    assistantDb().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY,  alias VARCHAR(20), gift_image VARCHAR(100), "
        "selfNo VARCHAR(60))",
        perUser("Giftimages_"));
}

void AssaistantDataHandle::insertGiftWithID(const AssistantGiftItem& item)
{
    // The price and the count are stored as text, in the order of the column names passed below.
    const SqlDabase::Values values { item.m_giftName,  item.m_giftCode, item.m_imagePath, priceText(item.m_price),
                                     std::to_string(item.m_number), item.m_giftNote };
    assistantDb().InsertFieldsValues(perUser("Gift_"), { "name", "alias", "file_url", "price", "num", "giftnote" },
                                     values);
    std::string logged;
    for (const std::string& value : values)
        logged += (logged.empty() ? "" : ", ") + value;
    // The joined text is passed as an argument and not as the format, so a percent sign in a
    // gift's name or note is printed as it is.
    NSLOGEX("insert:%s", logged.c_str());
    insertGiftImages(item);
}

void AssaistantDataHandle::updateGiftWithItem(const AssistantGiftItem& item)
{
    const auto gifts = quotedPerUser("Gift_");
    const auto images = quotedPerUser("Giftimages_");
    if (!gifts || !images)
        return;
    // The code comes last in the values because its placeholder is in the WHERE part. It selects
    // the row and is not changed itself; if no gift has this code, nothing is updated.
    assistantDb().UpdateSQL("UPDATE " + *gifts
                                + " SET name = ?, file_url = ?, price = ?, num = ?, giftnote = ? WHERE alias = ?",
                            { item.m_giftName, item.m_imagePath, priceText(item.m_price), std::to_string(item.m_number),
                              item.m_giftNote, item.m_giftCode });
    // An item without frames leaves the stored ones alone, so this method cannot be used to clear
    // a gift's frames.
    if (item.m_images.empty())
        return;
    // The old frames go before the new ones are stored, since the delete matches by code and would
    // otherwise take the new rows as well.
    assistantDb().DeleteSQL("DELETE FROM " + *images + " WHERE alias = ?", { item.m_giftCode });
    insertGiftImages(item);
}

std::vector<std::shared_ptr<AssistantGiftItem>> AssaistantDataHandle::getGiftList()
{
    std::vector<std::shared_ptr<AssistantGiftItem>> list;
    const auto gifts = quotedPerUser("Gift_");
    const auto images = quotedPerUser("Giftimages_");
    if (!gifts || !images)
        return list;
    const auto rows = assistantDb().Query("SELECT id, name, alias, file_url, price, num, giftnote FROM " + *gifts);
    // Sorted by the gift's row id, so gifts appear in the order they were inserted.
    for (const Row& row : rowsByFirstValue(rows)) {
        auto value = [&row](std::size_t index) { return SqlDabase::columnText(row, index); };
        auto item = AssistantGiftItem::init();
        item->m_giftName = value(1);
        item->m_giftCode = value(2);
        item->m_imagePath = value(3);
        // Undoes priceText and the number text of insertGiftWithID; text that does not start with
        // a number gives 0 for the price and for the count.
        item->m_price = std::strtod(value(4).c_str(), nullptr);
        item->m_number = static_cast<int>(leadingInteger(value(5)));
        item->m_giftNote = value(6);
        // One further query per gift. The id is selected only so that rowsByFirstValue can restore
        // the order of the frames; a gift without frames keeps an empty list.
        const auto frames = assistantDb().Query("SELECT id, gift_image FROM " + *images + " WHERE alias = ?",
                                                { item->m_giftCode });
        for (const Row& frame : rowsByFirstValue(frames))
            item->m_images.push_back(frame.size() > 1 ? frame[1] : std::string());
        list.push_back(std::move(item));
    }
    return list;
}
