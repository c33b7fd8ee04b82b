#!/usr/bin/env bash
# The packaged bash completions, loaded as bash-completion loads them: what
# --reader, the options and the model files complete to.
#   bash_completion_test.sh UNPACKED_DIR
set -uo pipefail
unpacked=$1
completions=$unpacked/usr/share/bash-completion/completions
[ -f /usr/share/bash-completion/bash_completion ] || { echo "bash-completion is missing (tools/setup.sh installs it)"; exit 1; }
source /usr/share/bash-completion/bash_completion
status=0
fail() { echo "FAILED: $*"; status=1; }

# complete WORD... : the words offered for the last WORD, sorted, one a line,
# through the function the program's file registers.
complete_words() {
  local program=$1 function
  source "$completions/$program"
  function=$(complete -p "$program" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() { # WHAT EXPECTED GOT
  if [ "$2" = "$3" ]; then echo "ok: $1"; else fail "$1: expected [$(echo $2)], got [$(echo $3)]"; fi
}

# The reader names --help offers, "--reader lines|scene|auto:{...}".
readers=$("$unpacked/usr/bin/wrml2lumivex" --help | sed -n 's/^ *--reader \([^:]*\):.*/\1/p' | tr '|' '\n' | sort)
[ -n "$readers" ] || fail "no reader names in wrml2lumivex --help"
expect "--reader offers the readers of --help" "$readers" "$(complete_words wrml2lumivex --reader '')"
expect "--reader=s offers scene" "scene" "$(complete_words wrml2lumivex --reader=s)"
expect "--smooth-faces offers yes and no" "$(printf 'no\nyes')" "$(complete_words wrml2lumivex --smooth-faces '')"
expect "--re offers --reader" "--reader" "$(complete_words wrml2lumivex --re)"
expect "--max-rows offers nothing" "" "$(complete_words wrml2lumivex --max-rows '')"
expect "the window's --ver offers --version" "--version" "$(complete_words wrmltolumivex --ver)"

# Files: models by any ending the readers take, with .gz or in capitals, and
# folders; nothing else.
models=$(mktemp -d)
trap 'rm -rf "$models"' EXIT
mkdir "$models/folder"
touch "$models/a.wrl" "$models/b.wrz" "$models/c.x3dv.gz" "$models/D.WRL" "$models/notes.txt" "$models/e.wrl.txt"
cd "$models"
for program in wrml2lumivex wrmltolumivex; do
  expect "$program offers models and folders" "$(printf 'D.WRL\na.wrl\nb.wrz\nc.x3dv.gz\nfolder')" \
    "$(complete_words $program '')"
done
expect "--output-dir offers folders" "folder" "$(complete_words wrml2lumivex --output-dir '')"
expect "-o offers any file" "$(printf 'D.WRL\na.wrl\nb.wrz\nc.x3dv.gz\ne.wrl.txt\nfolder\nnotes.txt')" \
  "$(complete_words wrml2lumivex -o '')"
exit $status
