#!/bin/sh
# Removes what install.sh installed: ./uninstall.sh, or ./uninstall.sh --system.
exec "$(dirname "$0")/install.sh" --uninstall "$@"
