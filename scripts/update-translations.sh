#!/usr/bin/env bash
# Refreshes translations/*.ts from the texts in app/ (new texts come in unfinished, vanished ones
# go). Translate the new ones with Qt Linguist (linguist translations/ccu_en.ts) or by hand; the
# test translations_complete fails while any is left unfinished.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate="${LUPDATE:-$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)}"
for ts in translations/ccu_*.ts; do
  lang="${ts#translations/ccu_}"
  lang="${lang%.ts}"
  "$lupdate" -silent -recursive app -I . -source-language zh_CN -target-language "$lang" -no-obsolete -locations none -ts "$ts"
done
