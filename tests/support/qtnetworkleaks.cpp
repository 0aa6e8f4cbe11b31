// Linked only into the test programs that send HTTP requests through Qt Network.
//
// Under a loaded machine, LeakSanitizer now and then reports one 152-byte allocation made inside
// Qt Core when such a program exits, with no frame of ours (the fast unwinder cannot walk Qt's
// frames); many runs of either program on an idle machine never show it. Allocations whose
// stack passes through Qt Core are not counted in these programs; anything our code allocates
// itself is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\n";
}
