#pragma once

/// Registers every window class with the connection window's factory, as the program does at
/// start. Tests call it too, so that a window finds the same windows (an index window scripting
/// a table's indexes among them) as it does in the program.
void RegisterWindows();
