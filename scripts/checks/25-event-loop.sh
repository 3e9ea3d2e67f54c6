#!/usr/bin/env bash
# No event loop runs inside a phrase: the windows and the sound outputs
# never step Qt's event loop themselves (processEvents, a QEventLoop of their
# own) and the outputs call back into no window while they play (an idle
# handler). Phrases play on the clip phrase player's thread; modal dialogs
# keep their own exec().
set -euo pipefail
cd "$(dirname "$0")/../.."

pattern='processEvents|QEventLoop|IdleHandler|idle handler|idle\(\)'
if git grep -n -E "$pattern" -- src/gui src/audio >&2; then
  echo "event loop check: the lines above step the event loop or call an idle handler" >&2
  exit 1
fi
echo "event loop: no processEvents, QEventLoop or idle handler in src/gui and src/audio"
