/*
 * Tells whether a word is a MySQL keyword, and whether it is one that cannot stand as a bare name.
 * Two constant word lists feed a hash table that is built once, on the first look-up, and only
 * read afterwards. A look-up upper-cases and hashes the word in one pass on the stack, then
 * compares it with the entries found from that hash onward. A hit yields the word's place in the
 * keyword list, so places, list order and count belong together. Words with non-ASCII letters are
 * folded by Unicode rules in one query and are no keywords in the others.
 */
#include "sqltext/vlkeyword.h"

#include <QSet>

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

// MySQL reserved words and keywords, upper case, in ASCII order.
static const char* const kKeywords[] = {
    "ACCESSIBLE", "ACCOUNT", "ACTION", "ACTIVE", "ADD", "ADMIN", "AFTER", "AGAINST", "AGGREGATE",
    "ALGORITHM", "ALL", "ALTER", "ALWAYS", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC", "ASCII",
    "ASENSITIVE", "AT", "ATTRIBUTE", "AUTHENTICATION", "AUTOEXTEND_SIZE", "AUTO_INCREMENT", "AVG",
    "AVG_ROW_LENGTH", "BACKUP", "BEFORE", "BEGIN", "BETWEEN", "BIGINT", "BINARY", "BINLOG", "BIT",
    "BLOB", "BLOCK", "BOOL", "BOOLEAN", "BOTH", "BTREE", "BUCKETS", "BULK", "BY", "BYTE", "CACHE",
    "CALL", "CASCADE", "CASCADED", "CASE", "CATALOG_NAME", "CHAIN", "CHALLENGE_RESPONSE", "CHANGE",
    "CHANGED", "CHANNEL", "CHAR", "CHARACTER", "CHARSET", "CHECK", "CHECKSUM", "CIPHER",
    "CLASS_ORIGIN", "CLIENT", "CLONE", "CLOSE", "COALESCE", "CODE", "COLLATE", "COLLATION",
    "COLUMN", "COLUMNS", "COLUMN_FORMAT", "COLUMN_NAME", "COMMENT", "COMMIT", "COMMITTED",
    "COMPACT", "COMPLETION", "COMPONENT", "COMPRESSED", "COMPRESSION", "CONCURRENT", "CONDITION",
    "CONNECTION", "CONSISTENT", "CONSTRAINT", "CONSTRAINT_CATALOG", "CONSTRAINT_NAME",
    "CONSTRAINT_SCHEMA", "CONTAINS", "CONTEXT", "CONTINUE", "CONVERT", "CPU", "CREATE", "CROSS",
    "CUBE", "CUME_DIST", "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_USER", "CURSOR", "CURSOR_NAME", "DATA", "DATABASE", "DATABASES", "DATAFILE", "DATE",
    "DATETIME", "DAY", "DAY_HOUR", "DAY_MICROSECOND", "DAY_MINUTE", "DAY_SECOND", "DEALLOCATE",
    "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFAULT_AUTH", "DEFINER", "DEFINITION", "DELAYED",
    "DELAY_KEY_WRITE", "DELETE", "DENSE_RANK", "DESC", "DESCRIBE", "DESCRIPTION", "DES_KEY_FILE",
    "DETERMINISTIC", "DIAGNOSTICS", "DIRECTORY", "DISABLE", "DISCARD", "DISK", "DISTINCT",
    "DISTINCTROW", "DIV", "DO", "DOUBLE", "DROP", "DUAL", "DUMPFILE", "DUPLICATE", "DYNAMIC",
    "EACH", "ELSE", "ELSEIF", "EMPTY", "ENABLE", "ENCLOSED", "ENCRYPTION", "END", "ENDS",
    "ENFORCED", "ENGINE", "ENGINES", "ENGINE_ATTRIBUTE", "ENUM", "ERROR", "ERRORS", "ESCAPE",
    "ESCAPED", "EVENT", "EVENTS", "EVERY", "EXCEPT", "EXCHANGE", "EXCLUDE", "EXECUTE", "EXISTS",
    "EXIT", "EXPANSION", "EXPIRE", "EXPLAIN", "EXPORT", "EXTENDED", "EXTENT_SIZE", "FACTOR",
    "FAILED_LOGIN_ATTEMPTS", "FALSE", "FAST", "FAULTS", "FETCH", "FIELDS", "FILE",
    "FILE_BLOCK_SIZE", "FILTER", "FINISH", "FIRST", "FIRST_VALUE", "FIXED", "FLOAT", "FLOAT4",
    "FLOAT8", "FLUSH", "FOLLOWING", "FOLLOWS", "FOR", "FORCE", "FOREIGN", "FORMAT", "FOUND",
    "FROM", "FULL", "FULLTEXT", "FUNCTION", "GENERAL", "GENERATE", "GENERATED", "GEOMCOLLECTION",
    "GEOMETRY", "GEOMETRYCOLLECTION", "GET", "GET_FORMAT", "GET_MASTER_PUBLIC_KEY",
    "GET_SOURCE_PUBLIC_KEY", "GLOBAL", "GRANT", "GRANTS", "GROUP", "GROUPING", "GROUPS",
    "GROUP_REPLICATION", "GTIDS", "GTID_ONLY", "HANDLER", "HASH", "HAVING", "HELP",
    "HIGH_PRIORITY", "HISTOGRAM", "HISTORY", "HOST", "HOSTS", "HOUR", "HOUR_MICROSECOND",
    "HOUR_MINUTE", "HOUR_SECOND", "IDENTIFIED", "IF", "IGNORE", "IGNORE_SERVER_IDS", "IMPORT",
    "IN", "INACTIVE", "INDEX", "INDEXES", "INFILE", "INITIAL", "INITIAL_SIZE", "INITIATE", "INNER",
    "INOUT", "INSENSITIVE", "INSERT", "INSERT_METHOD", "INSTALL", "INSTANCE", "INT", "INT1",
    "INT2", "INT3", "INT4", "INT8", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "INVISIBLE",
    "INVOKER", "IO", "IO_AFTER_GTIDS", "IO_BEFORE_GTIDS", "IO_THREAD", "IPC", "IS", "ISOLATION",
    "ISSUER", "ITERATE", "JOIN", "JSON", "JSON_TABLE", "JSON_VALUE", "KEY", "KEYRING", "KEYS",
    "KEY_BLOCK_SIZE", "KILL", "LAG", "LANGUAGE", "LAST", "LAST_VALUE", "LATERAL", "LEAD",
    "LEADING", "LEAVE", "LEAVES", "LEFT", "LESS", "LEVEL", "LIKE", "LIMIT", "LINEAR", "LINES",
    "LINESTRING", "LIST", "LOAD", "LOCAL", "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LOCKED",
    "LOCKS", "LOG", "LOGFILE", "LOGS", "LONG", "LONGBLOB", "LONGTEXT", "LOOP", "LOW_PRIORITY",
    "MASTER", "MASTER_AUTO_POSITION", "MASTER_BIND", "MASTER_COMPRESSION_ALGORITHMS",
    "MASTER_CONNECT_RETRY", "MASTER_DELAY", "MASTER_HEARTBEAT_PERIOD", "MASTER_HOST",
    "MASTER_LOG_FILE", "MASTER_LOG_POS", "MASTER_PASSWORD", "MASTER_PORT",
    "MASTER_PUBLIC_KEY_PATH", "MASTER_RETRY_COUNT", "MASTER_SERVER_ID", "MASTER_SSL",
    "MASTER_SSL_CA", "MASTER_SSL_CAPATH", "MASTER_SSL_CERT", "MASTER_SSL_CIPHER", "MASTER_SSL_CRL",
    "MASTER_SSL_CRLPATH", "MASTER_SSL_KEY", "MASTER_SSL_VERIFY_SERVER_CERT",
    "MASTER_TLS_CIPHERSUITES", "MASTER_TLS_VERSION", "MASTER_USER",
    "MASTER_ZSTD_COMPRESSION_LEVEL", "MATCH", "MAXVALUE", "MAX_CONNECTIONS_PER_HOUR",
    "MAX_QUERIES_PER_HOUR", "MAX_ROWS", "MAX_SIZE", "MAX_UPDATES_PER_HOUR", "MAX_USER_CONNECTIONS",
    "MEDIUM", "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT", "MEMBER", "MEMORY", "MERGE", "MESSAGE_TEXT",
    "MICROSECOND", "MIDDLEINT", "MIGRATE", "MINUTE", "MINUTE_MICROSECOND", "MINUTE_SECOND",
    "MIN_ROWS", "MOD", "MODE", "MODIFIES", "MODIFY", "MONTH", "MULTILINESTRING", "MULTIPOINT",
    "MULTIPOLYGON", "MUTEX", "MYSQL_ERRNO", "NAME", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NDB",
    "NDBCLUSTER", "NESTED", "NETWORK_NAMESPACE", "NEVER", "NEW", "NEXT", "NO", "NODEGROUP", "NONE",
    "NOT", "NOWAIT", "NO_WAIT", "NO_WRITE_TO_BINLOG", "NTH_VALUE", "NTILE", "NULL", "NULLS",
    "NUMBER", "NUMERIC", "NVARCHAR", "OF", "OFF", "OFFSET", "OJ", "OLD", "ON", "ONE", "ONLY",
    "OPEN", "OPTIMIZE", "OPTIMIZER_COSTS", "OPTION", "OPTIONAL", "OPTIONALLY", "OPTIONS", "OR",
    "ORDER", "ORDINALITY", "ORGANIZATION", "OTHERS", "OUT", "OUTER", "OUTFILE", "OVER", "OWNER",
    "PACK_KEYS", "PAGE", "PARALLEL", "PARSER", "PARSE_GCOL_EXPR", "PARSE_TREE", "PARTIAL",
    "PARTITION", "PARTITIONING", "PARTITIONS", "PASSWORD", "PASSWORD_LOCK_TIME", "PATH",
    "PERCENT_RANK", "PERSIST", "PERSIST_ONLY", "PHASE", "PLUGIN", "PLUGINS", "PLUGIN_DIR", "POINT",
    "POLYGON", "PORT", "PRECEDES", "PRECEDING", "PRECISION", "PREPARE", "PRESERVE", "PREV",
    "PRIMARY", "PRIVILEGES", "PRIVILEGE_CHECKS_USER", "PROCEDURE", "PROCESS", "PROCESSLIST",
    "PROFILE", "PROFILES", "PROXY", "PURGE", "QUARTER", "QUERY", "QUICK", "RANDOM", "RANGE",
    "RANK", "READ", "READS", "READ_ONLY", "READ_WRITE", "REAL", "REBUILD", "RECOVER", "RECURSIVE",
    "REDOFILE", "REDO_BUFFER_SIZE", "REDUNDANT", "REFERENCE", "REFERENCES", "REGEXP",
    "REGISTRATION", "RELAY", "RELAYLOG", "RELAY_LOG_FILE", "RELAY_LOG_POS", "RELAY_THREAD",
    "RELEASE", "RELOAD", "REMOTE", "REMOVE", "RENAME", "REORGANIZE", "REPAIR", "REPEAT",
    "REPEATABLE", "REPLACE", "REPLICA", "REPLICAS", "REPLICATE_DO_DB", "REPLICATE_DO_TABLE",
    "REPLICATE_IGNORE_DB", "REPLICATE_IGNORE_TABLE", "REPLICATE_REWRITE_DB",
    "REPLICATE_WILD_DO_TABLE", "REPLICATE_WILD_IGNORE_TABLE", "REPLICATION", "REQUIRE",
    "REQUIRE_ROW_FORMAT", "RESET", "RESIGNAL", "RESOURCE", "RESPECT", "RESTART", "RESTORE",
    "RESTRICT", "RESUME", "RETAIN", "RETURN", "RETURNED_SQLSTATE", "RETURNING", "RETURNS", "REUSE",
    "REVERSE", "REVOKE", "RIGHT", "RLIKE", "ROLE", "ROLLBACK", "ROLLUP", "ROTATE", "ROUTINE",
    "ROW", "ROWS", "ROW_COUNT", "ROW_FORMAT", "ROW_NUMBER", "RTREE", "S3", "SAVEPOINT", "SCHEDULE",
    "SCHEMA", "SCHEMAS", "SCHEMA_NAME", "SECOND", "SECONDARY", "SECONDARY_ENGINE",
    "SECONDARY_ENGINE_ATTRIBUTE", "SECONDARY_LOAD", "SECONDARY_UNLOAD", "SECOND_MICROSECOND",
    "SECURITY", "SELECT", "SENSITIVE", "SEPARATOR", "SERIAL", "SERIALIZABLE", "SERVER", "SESSION",
    "SET", "SHARE", "SHOW", "SHUTDOWN", "SIGNAL", "SIGNED", "SIMPLE", "SKIP", "SLAVE", "SLOW",
    "SMALLINT", "SNAPSHOT", "SOCKET", "SOME", "SONAME", "SOUNDS", "SOURCE", "SOURCE_AUTO_POSITION",
    "SOURCE_BIND", "SOURCE_COMPRESSION_ALGORITHMS", "SOURCE_CONNECT_RETRY", "SOURCE_DELAY",
    "SOURCE_HEARTBEAT_PERIOD", "SOURCE_HOST", "SOURCE_LOG_FILE", "SOURCE_LOG_POS",
    "SOURCE_PASSWORD", "SOURCE_PORT", "SOURCE_PUBLIC_KEY_PATH", "SOURCE_RETRY_COUNT", "SOURCE_SSL",
    "SOURCE_SSL_CA", "SOURCE_SSL_CAPATH", "SOURCE_SSL_CERT", "SOURCE_SSL_CIPHER", "SOURCE_SSL_CRL",
    "SOURCE_SSL_CRLPATH", "SOURCE_SSL_KEY", "SOURCE_SSL_VERIFY_SERVER_CERT",
    "SOURCE_TLS_CIPHERSUITES", "SOURCE_TLS_VERSION", "SOURCE_USER",
    "SOURCE_ZSTD_COMPRESSION_LEVEL", "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION", "SQLSTATE",
    "SQLWARNING", "SQL_AFTER_GTIDS", "SQL_AFTER_MTS_GAPS", "SQL_BEFORE_GTIDS", "SQL_BIG_RESULT",
    "SQL_BUFFER_RESULT", "SQL_CACHE", "SQL_CALC_FOUND_ROWS", "SQL_NO_CACHE", "SQL_SMALL_RESULT",
    "SQL_THREAD", "SQL_TSI_DAY", "SQL_TSI_HOUR", "SQL_TSI_MINUTE", "SQL_TSI_MONTH",
    "SQL_TSI_QUARTER", "SQL_TSI_SECOND", "SQL_TSI_WEEK", "SQL_TSI_YEAR", "SSL", "STACKED", "START",
    "STARTING", "STARTS", "STATS_AUTO_RECALC", "STATS_PERSISTENT", "STATS_SAMPLE_PAGES", "STATUS",
    "STOP", "STORAGE", "STORED", "STRAIGHT_JOIN", "STREAM", "STRING", "SUBCLASS_ORIGIN", "SUBJECT",
    "SUBPARTITION", "SUBPARTITIONS", "SUPER", "SUSPEND", "SWAPS", "SWITCHES", "SYSTEM", "TABLE",
    "TABLES", "TABLESPACE", "TABLE_CHECKSUM", "TABLE_NAME", "TEMPORARY", "TEMPTABLE", "TERMINATED",
    "TEXT", "THAN", "THEN", "THREAD_PRIORITY", "TIES", "TIME", "TIMESTAMP", "TIMESTAMPADD",
    "TIMESTAMPDIFF", "TINYBLOB", "TINYINT", "TINYTEXT", "TLS", "TO", "TRAILING", "TRANSACTION",
    "TRIGGER", "TRIGGERS", "TRUE", "TRUNCATE", "TYPE", "TYPES", "UNBOUNDED", "UNCOMMITTED",
    "UNDEFINED", "UNDO", "UNDOFILE", "UNDO_BUFFER_SIZE", "UNICODE", "UNINSTALL", "UNION", "UNIQUE",
    "UNKNOWN", "UNLOCK", "UNREGISTER", "UNSIGNED", "UNTIL", "UPDATE", "UPGRADE", "URL", "USAGE",
    "USE", "USER", "USER_RESOURCES", "USE_FRM", "USING", "UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP",
    "VALIDATION", "VALUE", "VALUES", "VARBINARY", "VARCHAR", "VARCHARACTER", "VARIABLES",
    "VARYING", "VCPU", "VIEW", "VIRTUAL", "VISIBLE", "WAIT", "WARNINGS", "WEEK", "WEIGHT_STRING",
    "WHEN", "WHERE", "WHILE", "WINDOW", "WITH", "WITHOUT", "WORK", "WRAPPER", "WRITE", "X509",
    "XA", "XID", "XML", "XOR", "YEAR", "YEAR_MONTH", "ZEROFILL", "ZONE",
};

// The keywords that no MySQL 5.7, MySQL 8 or MariaDB server takes as a name unquoted: only these
// are keywords wherever they stand. The others (LOG, USER, STATUS, END, TEXT …) name tables and
// columns too.
static const char* const kReservedEverywhere[] = {
    "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ASENSITIVE", "BEFORE",
    "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CHANGE", "CHAR",
    "CHARACTER", "CHECK", "COLLATE", "COLUMN", "CONDITION", "CONSTRAINT", "CONTINUE", "CONVERT",
    "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR",
    "DATABASES", "DAY_HOUR", "DAY_MICROSECOND", "DAY_MINUTE", "DAY_SECOND", "DEC", "DECIMAL", "DECLARE",
    "DEFAULT", "DELAYED", "DELETE", "DESC", "DESCRIBE", "DETERMINISTIC", "DISTINCT", "DISTINCTROW",
    "DIV", "DOUBLE", "DROP", "DUAL", "EACH", "ELSE", "ELSEIF", "ENCLOSED", "ESCAPED", "EXISTS", "EXIT",
    "EXPLAIN", "FALSE", "FETCH", "FLOAT", "FLOAT4", "FLOAT8", "FOR", "FORCE", "FOREIGN", "FROM",
    "FULLTEXT", "GRANT", "GROUP", "HAVING", "HIGH_PRIORITY", "HOUR_MICROSECOND", "HOUR_MINUTE",
    "HOUR_SECOND", "IF", "IGNORE", "IN", "INDEX", "INFILE", "INNER", "INOUT", "INSENSITIVE", "INSERT",
    "INT", "INT1", "INT2", "INT3", "INT4", "INT8", "INTEGER", "INTERVAL", "INTO", "IS", "ITERATE",
    "JOIN", "KEY", "KEYS", "KILL", "LEADING", "LEAVE", "LEFT", "LIKE", "LIMIT", "LINEAR", "LINES",
    "LOAD", "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LONG", "LONGBLOB", "LONGTEXT", "LOOP",
    "LOW_PRIORITY", "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH", "MAXVALUE", "MEDIUMBLOB", "MEDIUMINT",
    "MEDIUMTEXT", "MIDDLEINT", "MINUTE_MICROSECOND", "MINUTE_SECOND", "MOD", "MODIFIES", "NATURAL",
    "NOT", "NO_WRITE_TO_BINLOG", "NULL", "NUMERIC", "ON", "OPTIMIZE", "OPTIONALLY", "OR", "ORDER",
    "OUT", "OUTER", "OUTFILE", "PARTITION", "PRECISION", "PRIMARY", "PROCEDURE", "PURGE", "RANGE",
    "READ", "READS", "READ_WRITE", "REAL", "REFERENCES", "REGEXP", "RELEASE", "RENAME", "REPEAT",
    "REPLACE", "REQUIRE", "RESIGNAL", "RESTRICT", "RETURN", "REVOKE", "RIGHT", "RLIKE", "SCHEMAS",
    "SECOND_MICROSECOND", "SELECT", "SENSITIVE", "SEPARATOR", "SET", "SHOW", "SIGNAL", "SMALLINT",
    "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION", "SQLSTATE", "SQLWARNING", "SQL_BIG_RESULT",
    "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT", "SSL", "STARTING", "STRAIGHT_JOIN", "TABLE",
    "TERMINATED", "THEN", "TINYBLOB", "TINYINT", "TINYTEXT", "TO", "TRAILING", "TRIGGER", "TRUE",
    "UNDO", "UNION", "UNIQUE", "UNLOCK", "UNSIGNED", "UPDATE", "USAGE", "USE", "USING", "UTC_DATE",
    "UTC_TIME", "UTC_TIMESTAMP", "VALUES", "VARBINARY", "VARCHAR", "VARCHARACTER", "VARYING", "WHEN",
    "WHERE", "WHILE", "WITH", "WRITE", "XOR", "YEAR_MONTH", "ZEROFILL",
};

// The words are appended in the order of kKeywords, so in a list that was empty entry i is the
// word for which MySQLKeywordKind reports place i. In a list that already held k entries the same
// word sits at k + i, and a word already present is added a second time.
void LoadMySQLKeywords(QStringList& list)
{
    // Makes room once for all the words to come. The present size is added because the existing
    // entries stay.
    list.reserve(list.size() + int(std::size(kKeywords)));
    for (const char* word : kKeywords)
        list.append(QLatin1String(word));
}

namespace {

// The keywords by an FNV-1a hash of their letters, open addressing: a look-up hashes the word
// while it upper-cases it and compares one or two entries.
class TKeywordTable {
public:
    // Fills the table in two passes whose order matters: the second finds each reserved word
    // through Find, which reads the slots the first has written. The hash must stay the same, byte
    // for byte, as the one in KeywordUpper. If the two differed, look-ups would start at the wrong
    // slot and miss words that are in the list.
    TKeywordTable()
    {
        // The array starts out zeroed, and 0 is a valid place (the first keyword), so every slot
        // must be set to -1 before the first insertion. -1 marks a free slot and is what ends a
        // search.
        FSlots.fill(-1);
        for (int i = 0; i < int(std::size(kKeywords)); ++i) {
            const std::string_view w(kKeywords[i]);
            std::uint32_t h = kBasis;
            for (const char c : w)
                h = (h ^ std::uint8_t(c)) * kPrime;
            // The low 12 bits of the hash choose the first slot. For "XA" they go from 0xDC5 in
            // the basis to 0xE27 after X and to 2706 after A, so the word is tried at slot 2706
            // first.
            std::size_t slot = h & (kSlots - 1);
            // A taken slot sends the word on to the next one, and from 4095 back to 0. Find must
            // step in the same way, or a word displaced here would not be found again.
            while (FSlots[slot] >= 0)
                slot = (slot + 1) & (kSlots - 1);
            // The slot holds the place in kKeywords instead of the text. Sixteen bits are enough
            // while the list has fewer than 32768 words.
            FSlots[slot] = qint16(i);
        }
        // Turns each reserved word into its place in kKeywords, so that a look-up needs no second
        // search to learn whether the word is reserved. The order of the reserved list has no
        // effect.
        for (const char* r : kReservedEverywhere) {
            std::uint32_t h = kBasis;
            for (const char* c = r; *c; ++c)
                h = (h ^ std::uint8_t(*c)) * kPrime;
            const int i = Find(r, std::strlen(r), h);
            // A reserved word that is not in kKeywords has no place to mark and is passed over
            // without a message, so a new reserved word has to go into both lists.
            if (i >= 0)
                FReserved[std::size_t(i)] = true;
        }
    }
    // `upper` holds n upper-case ASCII letters whose hash is h.
    bool Contains(const char* upper, std::size_t n, std::uint32_t h) const { return Find(upper, n, h) >= 0; }
    // Answers two questions with one search. `index` may be null; when given, it is written before
    // the test for a miss, so the caller gets -1 together with None and does not keep an older
    // value.
    TKeywordKind Kind(const char* upper, std::size_t n, std::uint32_t h, int* index) const
    {
        const int i = Find(upper, n, h);
        if (index)
            *index = i;
        if (i < 0)
            return TKeywordKind::None;
        // FReserved runs parallel to kKeywords. A place the reserved list did not mark stays false
        // and gives Keyword, as for LOG or END.
        return FReserved[std::size_t(i)] ? TKeywordKind::Reserved : TKeywordKind::Keyword;
    }

    // The table is built on the first call and shared by all later ones. C++ makes concurrent
    // first calls wait for a single construction, and nothing changes the table afterwards, so
    // look-ups need no lock.
    static const TKeywordTable& Instance()
    {
        static const TKeywordTable table;
        return table;
    }

    // The standard 32-bit FNV-1a start value and multiplier. They are public because KeywordUpper
    // computes the same hash outside the class.
    static constexpr std::uint32_t kBasis = 2166136261u;
    static constexpr std::uint32_t kPrime = 16777619u;

private:
    // Walks from the slot chosen by the hash until the word or a free slot turns up. A free slot
    // proves that the word is absent, because insertion would have used it. That proof holds only
    // as long as no entry is ever taken out of the table.
    int Find(const char* upper, std::size_t n, std::uint32_t h) const
    {
        for (std::size_t slot = h & (kSlots - 1); FSlots[slot] >= 0; slot = (slot + 1) & (kSlots - 1)) {
            const std::string_view w(kKeywords[FSlots[slot]]);
            // The lengths are compared first, so memcmp stays within both texts and INT does not
            // match the start of INTEGER. It also means `upper` needs no terminating zero.
            if (w.size() == n && std::memcmp(w.data(), upper, n) == 0)
                return FSlots[slot];
        }
        return -1;
    }

    // With a size that is no power of two, the mask kSlots - 1 would leave some slots out of
    // reach. A table without a free slot would make the search for an absent word endless, so
    // there must be more slots than words.
    static constexpr std::size_t kSlots = 4096;  // a power of two, over five times the list
    std::array<qint16, kSlots> FSlots{};
    std::array<bool, std::size(kKeywords)> FReserved{};
};

// What KeywordUpper found out: NoKeyword settles the question, Ascii means that the buffer and the
// hash are complete. After Other both are unfinished and must not be used.
enum class TUpper { NoKeyword, Ascii, Other };

// Upper-cases an ASCII word of up to 40 characters into `upper` while hashing it. A longer word,
// or one with an ASCII character no keyword has ("t.id", "a+b"), is none; one with other
// characters is left to Unicode upper-casing.
TUpper KeywordUpper(QStringView word, char (&upper)[40], std::uint32_t& h)
{
    // The limit is the size of the buffer, so each write below stays inside it. The longest
    // keyword has 29 characters, so none is turned away.
    if (word.isEmpty() || word.size() > 40)
        return TUpper::NoKeyword;
    h = TKeywordTable::kBasis;
    for (qsizetype n = 0; n < word.size(); ++n) {
        const char16_t c = word[n].unicode();
        // The scan stops at the first character that decides. In "t.é" the dot has already given
        // NoKeyword, while "é.t" gives Other.
        if (c >= 0x80)
            return TUpper::Other;
        // Lower-case ASCII letters lie 32 above the upper-case ones: a is 97 and becomes 65, which
        // is A.
        if (c >= u'a' && c <= u'z')
            upper[n] = char(c - 32);
        else if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')
            upper[n] = char(c);
        else
            return TUpper::NoKeyword;
        // Hashes the upper-cased byte and not the character read, so "select", "Select" and
        // "SELECT" all reach the same slot.
        h = (h ^ std::uint8_t(upper[n])) * TKeywordTable::kPrime;
    }
    return TUpper::Ascii;
}

}  // namespace

bool IsMySQLKeyword(QStringView word)
{
    if (word.isEmpty() || word.size() > 40)
        return false;
    // Most words are ASCII: upper-cased on the stack and looked up with no allocation (the
    // formatter asks for every word of a script).
    char upper[40];
    std::uint32_t h = 0;
    const TUpper u = KeywordUpper(word, upper, h);
    if (u == TUpper::NoKeyword)
        return false;
    // The buffer has no terminating zero, so the length goes along with it. An ASCII word keeps
    // its length when upper-cased, which is why the size of `word` is right here.
    if (u == TUpper::Ascii)
        return TKeywordTable::Instance().Contains(upper, std::size_t(word.size()), h);
    // Unicode upper-casing can turn other letters into ASCII ones (U+0131 into I, U+FB01 into FI).
    static const QSet<QString> set = [] {
        // Built when the first word with a non-ASCII letter arrives, so callers with plain ASCII
        // text do not pay for it. The folded word may be longer than the original, as when U+FB01
        // turns into two letters, so it is looked up as a string and not in the fixed buffer.
        QSet<QString> s;
        for (const char* w : kKeywords)
            s.insert(QLatin1String(w));
        return s;
    }();
    // By this folding U+0131 followed by f becomes IF and counts as a keyword here, while
    // MySQLKeywordKind reports None for the same word.
    return set.contains(word.toString().toUpper());
}

TKeywordKind MySQLKeywordKind(QStringView word, int* index)
{
    // The servers compare keywords by their ASCII letters: a word with other letters is a name.
    char upper[40];
    std::uint32_t h = 0;
    // Set before the early return below, so that a word which never reaches the table also reports
    // -1.
    if (index)
        *index = -1;
    // An empty word, one of more than 40 characters and one with a non-ASCII letter all end here,
    // before an incomplete buffer or hash could be used.
    if (KeywordUpper(word, upper, h) != TUpper::Ascii)
        return TKeywordKind::None;
    return TKeywordTable::Instance().Kind(upper, std::size_t(word.size()), h, index);
}

// One more than the highest place handed out, so an array of this size can be indexed by any place
// other than -1.
int MySQLKeywordCount()
{
    return int(std::size(kKeywords));
}

bool IsReservedKeyword(QStringView word)
{
    // None and Keyword both give false, so false does not mean that the word is no keyword: LOG
    // gives false here and true from IsMySQLKeyword.
    return MySQLKeywordKind(word) == TKeywordKind::Reserved;
}
