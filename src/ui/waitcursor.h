#pragma once

/// Shows the wait cursor while it lives, also when the work under it throws. Interface thread
/// only.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};
