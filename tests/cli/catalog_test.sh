#!/bin/sh
# catalog_test.sh CATALOG SOURCE...: the catalog (a .po file) holds a translation of every text
# the sources give to Tr or MessageText (as xgettext lists them), and no text they no longer use.
set -eu
catalog=$1
shift
template=$(mktemp)
trap 'rm -f "$template"' EXIT
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=Tr:1 --keyword=MessageText:1 --output="$template" "$@"
# Missing or untranslated (an empty msgstr, a fuzzy entry) in the catalog:
msgcmp "$catalog" "$template"
# Left over in the catalog:
msgcmp --use-untranslated "$template" "$catalog"
