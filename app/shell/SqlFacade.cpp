/*
 * Puts table-level operations on top of a wrapper that it reaches through two functions given at
 * construction, one to obtain it and one to drop it. The wrapper is asked for again on each
 * database call instead of being stored, so a drop takes effect at the next call. Creating a table
 * or reading a whole one opens the database first; plain statements and transactions do not, so
 * initData must come before them. Table names are quoted before they join any SQL, and a refused
 * name ends the call with false or no rows.
 */
#include "app/shell/SqlFacade.h"

// Both functions must serve the same store, or destroyDB would drop a different wrapper from the
// one the other calls use.
SqlFacade::SqlFacade(InstanceFunction instance, DestroyFunction destroy)
    : m_instance(instance)
    , m_destroy(destroy)
{
}

bool SqlFacade::initData()
{
    return m_instance()->openDataBase();
}

void SqlFacade::destroyDB()
{
    m_destroy();
}

void SqlFacade::CreateTableBySqlWithTableName(const std::string& sqlTemplate, const std::string& tableName)
{
    // Declared before the guard, so the guard is destroyed first and unlocks the mutex while the
    // wrapper that owns it is still alive.
    const std::shared_ptr<SqlDabase> db = m_instance();
    const auto guard = db->lock();
    db->openDataBase();
    db->CreateTableBySqlWithTableName(sqlTemplate, tableName);
}

void SqlFacade::CreateTableWithName(const std::string& tableName)
{
    CreateTableBySqlWithTableName(SqlDabase::kGenericTableSql, tableName);
}

SqlDabase::Rows SqlFacade::QueryAllWithTableName(const std::string& tableName)
{
    const std::optional<std::string> quoted = SqlDabase::quotedIdentifier(tableName);
    if (!quoted)
        return {};
    const std::shared_ptr<SqlDabase> db = m_instance();
    const auto guard = db->lock();
    db->openDataBase();
    return db->query("select * from " + *quoted);
}

bool SqlFacade::Execute(const std::string& sql, const SqlDabase::Values& values)
{
    return m_instance()->execute(sql, values);
}

bool SqlFacade::InsertSQL(const std::string& sql, const SqlDabase::Values& values)
{
    return Execute(sql, values);
}

bool SqlFacade::DeleteSQL(const std::string& sql, const SqlDabase::Values& values)
{
    return Execute(sql, values);
}

bool SqlFacade::UpdateSQL(const std::string& sql, const SqlDabase::Values& values)
{
    return Execute(sql, values);
}

SqlDabase::Rows SqlFacade::Query(const std::string& sql, const SqlDabase::Values& values)
{
    return m_instance()->query(sql, values);
}

// The pieces are joined as they stand, so head and tail bring their own spaces: "DELETE FROM ",
// table t and " WHERE id = ?" give DELETE FROM "t" WHERE id = ?.
bool SqlFacade::ExecuteOn(const std::string& table, const std::string& head, const std::string& tail,
                          const SqlDabase::Values& values)
{
    const std::optional<std::string> quoted = SqlDabase::quotedIdentifier(table);
    return quoted && Execute(head + *quoted + tail, values);
}

SqlDabase::Rows SqlFacade::QueryOn(const std::string& table, const std::string& head, const std::string& tail,
                                   const SqlDabase::Values& values)
{
    const std::optional<std::string> quoted = SqlDabase::quotedIdentifier(table);
    return quoted ? Query(head + *quoted + tail, values) : SqlDabase::Rows {};
}

bool SqlFacade::InsertFieldsValues(const std::string& table, const std::vector<std::string>& fields,
                                   const SqlDabase::Values& values)
{
    return m_instance()->insertFieldsValues(table, fields, values);
}

void SqlFacade::clearTableWithName(const std::string& tableName)
{
    m_instance()->ClearTableWithName(tableName);
}

// The lock is held from BEGIN to the end, so statements from other threads cannot slip into the
// transaction. The work must run on this thread, where the recursive lock lets it call the
// wrapper.
bool SqlFacade::runInTransaction(const std::function<bool(SqlDabase&)>& work)
{
    const std::shared_ptr<SqlDabase> db = m_instance();
    const auto guard = db->lock();
    // SQLite refuses BEGIN inside an open transaction, so a nested call returns false without
    // running its work.
    if (!db->execute("BEGIN"))
        return false;
    bool done = false;
    try {
        done = work(*db);
    } catch (...) {
        // Without this the exception would leave the transaction open on the shared connection,
        // and later statements would join it.
        db->execute("ROLLBACK");
        throw;
    }
    if (done && db->execute("COMMIT"))
        return true;
    // A refused COMMIT may leave the transaction open; end it either way.
    db->execute("ROLLBACK");
    return false;
}

SqlDabase::Rows SqlFacade::selectInfoWithIDAndTableName(bool noRows, const std::string& id,
                                                        const std::string& tableName)
{
    const std::optional<std::string> quoted = SqlDabase::quotedIdentifier(tableName);
    // With noRows set the answer is empty and the database is not asked.
    if (noRows || !quoted)
        return {};
    return Query("SELECT * FROM " + *quoted + " WHERE id = ?", { id });
}

bool SqlFacade::deleteByIDWithTableName(const std::string& id, const std::string& tableName)
{
    const std::optional<std::string> quoted = SqlDabase::quotedIdentifier(tableName);
    return quoted && Execute("DELETE FROM " + *quoted + " WHERE id = ?", { id });
}

bool SqlFacade::updateByArrayWithTableName(const std::vector<std::string>& idNameSign, const std::string& tableName)
{
    const std::optional<std::string> quoted = SqlDabase::quotedIdentifier(tableName);
    if (!quoted || idNameSign.size() != 3)
        return false;
    // The input order is id, name, sign, but the id binds last: {"7", "Ann", "hi"} sets name to
    // Ann and sign to hi where id is 7.
    return Execute("UPDATE " + *quoted + " SET name = ?, sign = ? WHERE id = ?",
                   { idNameSign[1], idNameSign[2], idNameSign[0] });
}

std::string SqlFacade::getFilePath(const std::string& name) const
{
    return SqlDabase::PlistFilePath(name);
}
