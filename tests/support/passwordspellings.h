#pragma once

// How a password can be typed in a statement, each spelling with the text that may be shown or
// kept of it: the statement history's table, shared by every test of a list that shows
// statements of other sessions. Header only: plain data.
namespace testsupport {

struct TPasswordSpelling {
    const char* typed;
    const char* kept;
};

// Password literals as the server reads them, with its quoting and comments; literals that
// are no password, and look-alikes inside quotes and comments, stay as typed.
inline const TPasswordSpelling C_PASSWORD_SPELLINGS[] = {
    {"CREATE USER 'u'@'%' IDENTIFIED BY 's3cret'", "CREATE USER 'u'@'%' IDENTIFIED BY '***'"},
    {"create user u identified\n  by \"two\nlines\" password expire", "create user u identified\n  by '***' password expire"},
    {"ALTER USER u@h IDENTIFIED WITH caching_sha2_password BY 'x''y' REPLACE 'old'",
     "ALTER USER u@h IDENTIFIED WITH caching_sha2_password BY '***' REPLACE '***'"},
    {"alter user u identified with 'mysql_native_password' as '*94BDCEBE'",
     "alter user u identified with 'mysql_native_password' as '***'"},
    {"GRANT SELECT ON db.* TO 'u'@'h' IDENTIFIED BY PASSWORD '*6C8989'",
     "GRANT SELECT ON db.* TO 'u'@'h' IDENTIFIED BY PASSWORD '***'"},
    {"SET PASSWORD = 'abc'", "SET PASSWORD = '***'"},
    {"set password for 'u'@'h' = password('p;w') ; select 'p;w'",
     "set password for 'u'@'h' = password('***') ; select 'p;w'"},
    {"CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('pw') OR unix_socket",
     "CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD('***') OR unix_socket"},
    {"create user u identified by _utf8mb4'pw' 'more'", "create user u identified by _utf8mb4'***' '***'"},
    {"CREATE USER u /*!80000 IDENTIFIED BY 'hidden' */", "CREATE USER u /*!80000 IDENTIFIED BY '***' */"},
    // The same as MariaDB's logs write it.
    {"CREATE USER u /* 80000 IDENTIFIED BY 'logged' */", "CREATE USER u /* 80000 IDENTIFIED BY '***' */"},
    {"CHANGE MASTER TO MASTER_USER='r', MASTER_PASSWORD='rp'", "CHANGE MASTER TO MASTER_USER='r', MASTER_PASSWORD='***'"},
    // Not passwords: comments, a quoted look-alike, a literal after the statement ended.
    {"select 'IDENTIFIED BY' as x, 'y'", "select 'IDENTIFIED BY' as x, 'y'"},
    {"create user u -- identified by 'c'\n; select 'c'", "create user u -- identified by 'c'\n; select 'c'"},
    {"create user u # identified by 'c'\nidentified by 'd'", "create user u # identified by 'c'\nidentified by '***'"},
    {"select `identified by` from t where a = 'x'", "select `identified by` from t where a = 'x'"},
    {"create user u identified by 'it\\'s'", "create user u identified by '***'"},
};

// A statement run from a literal (PREPARE … FROM '…', EXECUTE IMMEDIATE '…'), at any depth.
inline const TPasswordSpelling C_STATEMENT_TEXT_SPELLINGS[] = {
    {"PREPARE s FROM 'CREATE USER u IDENTIFIED BY ''pw'''", "PREPARE s FROM 'CREATE USER u IDENTIFIED BY ''***'''"},
    {"prepare s from \"alter user u identified by 'pw' password expire\"",
     "prepare s from \"alter user u identified by '***' password expire\""},
    {"PREPARE s FROM 'SET PASSWORD = \\'pw\\''; EXECUTE s", "PREPARE s FROM 'SET PASSWORD = ''***'''; EXECUTE s"},
    {"EXECUTE IMMEDIATE 'CREATE USER u IDENTIFIED BY \"pw\"'", "EXECUTE IMMEDIATE 'CREATE USER u IDENTIFIED BY ''***'''"},
    {"PREPARE a FROM 'PREPARE b FROM \"CREATE USER u IDENTIFIED BY ''pw''\"'",
     "PREPARE a FROM 'PREPARE b FROM \"CREATE USER u IDENTIFIED BY ''***''\"'"},
    {"PREPARE a FROM 'PREPARE b FROM ''CREATE USER u IDENTIFIED BY ''''pw'''''''",
     "PREPARE a FROM 'PREPARE b FROM ''CREATE USER u IDENTIFIED BY ''''***'''''''"},
    // Statement texts without a password, and a literal nobody runs, stay as typed.
    {"PREPARE s FROM 'SELECT ''pw'' FROM t WHERE a = ?'", "PREPARE s FROM 'SELECT ''pw'' FROM t WHERE a = ?'"},
    {"select 'CREATE USER u IDENTIFIED BY ''pw'''", "select 'CREATE USER u IDENTIFIED BY ''pw'''"},
};

// Statement texts with a character set, or written as literals one after another.
inline const TPasswordSpelling C_CHARSET_AND_PIECE_SPELLINGS[] = {
    {"PREPARE s FROM _utf8mb4'CREATE USER u IDENTIFIED BY ''pw'''",
     "PREPARE s FROM _utf8mb4'CREATE USER u IDENTIFIED BY ''***'''"},
    {"prepare s from _latin1 'alter user u identified by ''pw'''", "prepare s from _latin1 'alter user u identified by ''***'''"},
    {"EXECUTE IMMEDIATE N'SET PASSWORD = ''pw'''", "EXECUTE IMMEDIATE N'SET PASSWORD = ''***'''"},
    {"EXECUTE IMMEDIATE 'CREATE USER u ' \"IDENTIFIED BY 'pw'\"", "EXECUTE IMMEDIATE 'CREATE USER u ' \"IDENTIFIED BY '***'\""},
    {"PREPARE s FROM 'CREATE USER u IDENTIFIED BY ''p' /* cut */ 'w'' PASSWORD EXPIRE'",
     "PREPARE s FROM 'CREATE USER u IDENTIFIED BY ''***''' /* cut */ ' PASSWORD EXPIRE'"},
    // A text nobody runs stays as typed.
    {"select _utf8mb4'CREATE USER u IDENTIFIED BY ''pw'''", "select _utf8mb4'CREATE USER u IDENTIFIED BY ''pw'''"},
};

}  // namespace testsupport
