#pragma once

#include <QDateTime>
#include <QString>

/// Modification time and size of a web page, from its headers.
struct TUrlHeadInfo {
    QDateTime LastModified;  ///< local time; invalid when unknown
    qint64 ContentLength = 0;  ///< 0 when unknown
};

/// True when a network interface other than loopback is up and has an address: the machine
/// has a connection of some kind. No request is sent.
bool IsInternetConnected();
/// Sends a HEAD request for URL (the system's proxy settings apply) and blocks the calling
/// interface thread until the answer, at most TimeoutMs. Both fields stay unknown unless the
/// page answers with success and sends both Last-Modified and Content-Length.
TUrlHeadInfo GetUrlHeadInfo(const QString& URL, int TimeoutMs = 30000);
/// The address of the SQL formatting service: the setting VLApiSqlFormatURL of the settings
/// root when present and not empty, else the built-in address. Leaves G_Registry as it found
/// it (access mode; the current key is closed).
QString GetAISqlFormatURL();
/// The built-in address of the SQL formatting service: "https://" + the build setting
/// VELMORA_AI_FORMAT_HOST + "/api/sqlformat"; empty when the build names no host.
QString DefaultAISqlFormatURL();
