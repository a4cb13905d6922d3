/*
 * Replaces Xlib's process-wide error handler with one that discards each error.
 */
#include "HostXErrors.h"

#include <X11/Xlib.h>

namespace HostXErrors
{
namespace
{
    int ignore (Display*, XErrorEvent*)
    {
        return 0;
    }
}

void ignoreLikeAHost()
{
    XSetErrorHandler (ignore);
}
}
