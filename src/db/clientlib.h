#pragma once

// The client library is opened when the first connection (or the first character-set lookup)
// needs it rather than with the program: it brings the TLS and crypto libraries, whose loading
// and relocation were a noticeable part of start-up, and the first window uses none of it.

#include <mariadb_ctype.h>
#include <mysql.h>

#include <atomic>

namespace db {

// Every function of the client library the program calls.
#define VLM_CLIENT_FUNCTIONS(X)                                                                   \
    X(mysql_init) X(mysql_optionsv) X(mysql_real_connect) X(mysql_close) X(mysql_errno)           \
    X(mysql_sqlstate) X(mysql_error) X(mysql_get_ssl_cipher) X(mysql_set_character_set)           \
    X(mysql_thread_id) X(mysql_get_server_info) X(mysql_get_server_version) X(mysql_ping)         \
    X(mysql_real_query) X(mysql_more_results) X(mysql_next_result) X(mysql_use_result)            \
    X(mysql_field_count) X(mysql_affected_rows) X(mysql_insert_id) X(mysql_warning_count)         \
    X(mysql_free_result) X(mysql_real_escape_string) X(mysql_num_fields) X(mysql_fetch_fields)    \
    X(mysql_fetch_row) X(mysql_fetch_lengths) X(mysql_get_client_info) X(mariadb_get_infov)        \
    X(mariadb_get_charset_by_name) X(mariadb_get_charset_by_nr) X(mysql_server_init)                \
    X(mysql_thread_init) X(mysql_thread_end) X(mysql_stmt_init) X(mysql_stmt_prepare)                \
    X(mysql_stmt_result_metadata) X(mysql_stmt_close) X(mysql_stmt_errno) X(mysql_stmt_error)       \
    X(mysql_stmt_sqlstate) X(mysql_set_server_option) X(mysql_send_query) X(mysql_read_query_result)   \
    X(mysql_fetch_row_start) X(mysql_fetch_row_cont) X(mysql_get_socket) X(mysql_get_timeout_value_ms) \
    X(mysql_real_query_start) X(mysql_real_query_cont) X(mysql_read_query_result_start)                \
    X(mysql_read_query_result_cont) X(mysql_next_result_start) X(mysql_next_result_cont) X(mysql_info)  \
    X(mysql_session_track_get_first) X(mysql_session_track_get_next)

/// The client library's functions, under their own names.
struct ClientLibrary {
#define VLM_CLIENT_MEMBER(name) decltype(&::name) name = nullptr;
    VLM_CLIENT_FUNCTIONS(VLM_CLIENT_MEMBER)
#undef VLM_CLIENT_MEMBER
};

namespace detail {
/// Set once the library is loaded; read without a call, since the fetch asks for it per row.
extern std::atomic<const ClientLibrary*> g_client;
const ClientLibrary& loadClient();
}  // namespace detail

/// The library, opened and initialised (mysql_library_init) on the first call (any thread; the
/// first call is serialised, so the initialisation runs once before any connection exists).
/// Throws DatabaseError (the client library's CR_UNKNOWN_ERROR) when it cannot be opened, lacks
/// a function or fails to initialise; a later call tries again.
inline const ClientLibrary& client()
{
    if (const ClientLibrary* lib = detail::g_client.load(std::memory_order_acquire))
        return *lib;
    return detail::loadClient();
}

/// Registers the calling thread with the client library for as long as it lives
/// (mysql_thread_init / mysql_thread_end). A thread other than the interface thread that opens
/// connections holds one around all its work; its connections are closed before it ends.
/// Throws like client().
class ClientThread {
public:
    ClientThread();
    ~ClientThread();
    ClientThread(const ClientThread&) = delete;
    ClientThread& operator=(const ClientThread&) = delete;
};

}  // namespace db
