#pragma once

// A host application handles X errors itself (JUCE's own standalone apps install a handler
// that ignores them). A test binary is no such application, so Xlib's default handler would
// end the process on the first harmless error, such as a window property asked for by an
// atom the bare test X server does not have yet. Tests that put editors on the desktop
// install this handler first, as their host would.
namespace HostXErrors
{
    void ignoreLikeAHost();
}
