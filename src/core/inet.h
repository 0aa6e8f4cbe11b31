#pragma once

#include <QString>

/// True when a network interface other than loopback is up and has an address: the machine
/// has a connection of some kind. No request is sent.
bool IsInternetConnected();
/// The address of the SQL formatting service: the setting VLApiSqlFormatURL of the settings
/// root when present and not empty, else the built-in address. Leaves G_Registry as it found
/// it (access mode; the current key is closed).
QString GetAISqlFormatURL();
/// The built-in address of the SQL formatting service: "https://" + the build setting
/// VELMORA_AI_FORMAT_HOST + "/api/sqlformat"; empty when the build names no host.
QString DefaultAISqlFormatURL();
