#pragma once
// The operations that the main database's facade (GlobalDB) and the
// blacklist database's facade (BlackListDB) share. A facade holds no state:
// each call takes its store's current wrapper, under the wrapper's lock, so
// any thread may call it.

#include "app/shell/SqlDabase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SqlFacade {
public:
    SqlFacade(const SqlFacade&) = delete;
    SqlFacade& operator=(const SqlFacade&) = delete;

    bool initData();
    // Drops the wrapper; its file closes once no call is using it.
    void destroyDB();

    // The operations below named "...WithTableName" or "...TableWithName"
    // open the file first when it is closed.
    void CreateTableBySqlWithTableName(const std::string& sqlTemplate, const std::string& tableName);
    void CreateTableWithName(const std::string& tableName);
    SqlDabase::Rows QueryAllWithTableName(const std::string& tableName);

    bool Execute(const std::string& sql, const SqlDabase::Values& values = {});
    bool InsertSQL(const std::string& sql, const SqlDabase::Values& values = {});
    bool DeleteSQL(const std::string& sql, const SqlDabase::Values& values = {});
    bool UpdateSQL(const std::string& sql, const SqlDabase::Values& values = {});
    SqlDabase::Rows Query(const std::string& sql, const SqlDabase::Values& values = {});
    bool InsertFieldsValues(const std::string& table, const std::vector<std::string>& fields,
                            const SqlDabase::Values& values);

    // "<head><quoted table><tail>" with `values` bound, for the per-user
    // tables: a table name that is not a plain identifier runs nothing
    // (false, no rows).
    bool ExecuteOn(const std::string& table, const std::string& head, const std::string& tail,
                   const SqlDabase::Values& values = {});
    SqlDabase::Rows QueryOn(const std::string& table, const std::string& head, const std::string& tail,
                            const SqlDabase::Values& values = {});

    void clearTableWithName(const std::string& tableName);

    // Runs `work` between BEGIN and COMMIT under the wrapper's lock, so no
    // other thread's statement lands inside; `work` uses the wrapper it is
    // given. ROLLBACK and false when `work` answers false or COMMIT is
    // refused; ROLLBACK when `work` throws, and the exception goes on.
    // False without running `work` when BEGIN is refused.
    // REQUIRES: no transaction is open on the connection.
    bool runInTransaction(const std::function<bool(SqlDabase&)>& work);

    // Tables of the generic schema (id, name, sign), by their text id.
    // `noRows` true answers no rows without asking the database.
    SqlDabase::Rows selectInfoWithIDAndTableName(bool noRows, const std::string& id, const std::string& tableName);
    bool deleteByIDWithTableName(const std::string& id, const std::string& tableName);
    // REQUIRES: idNameSign holds id, name and sign; anything else is refused.
    bool updateByArrayWithTableName(const std::vector<std::string>& idNameSign, const std::string& tableName);

    // The bundle resource "<name>.plist"; "" when missing.
    std::string getFilePath(const std::string& name) const;

    // Have no effect.
    void InsertWithArray(const std::vector<std::string>&) { }
    void InsertWithArrayForSingle(const std::vector<std::string>&) { }

protected:
    using InstanceFunction = std::shared_ptr<SqlDabase> (*)();
    using DestroyFunction = void (*)();
    SqlFacade(InstanceFunction instance, DestroyFunction destroy);
    ~SqlFacade() = default;

private:
    const InstanceFunction m_instance;
    const DestroyFunction m_destroy;
};
