#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

namespace db {

/// Opens the shared library File (by file name, as the dynamic loader finds it; it stays open for
/// the rest of the run) and stores the address of each named function in its slot. Returns the
/// loader's error text, empty when the library opened and every name was found.
/// For libraries that only some commands need: opened when first used, they cost start-up nothing.
QString loadFunctions(const char* File, std::initializer_list<std::pair<const char*, void**>> Functions);

}  // namespace db

/// One entry of loadFunctions' list: the function Name into the member Name of Table.
#define VLM_RUNTIME_FUNCTION(Table, Name) {#Name, reinterpret_cast<void**>(&(Table).Name)},
