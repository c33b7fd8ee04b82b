#!/usr/bin/env zsh
# The packaged zsh completions, in an interactive zsh on a pseudo-terminal
# with compinit, as a user's shell loads them: what a Tab after --reader, an
# option's start and in a folder of models lists.
#   zsh_completion_test.zsh UNPACKED_DIR
emulate -L zsh
setopt err_return no_unset
unpacked=${1:A}
zmodload zsh/zpty
models=$(mktemp -d)
trap 'zpty -d shell 2>/dev/null; rm -rf $models' EXIT
mkdir $models/folder
touch $models/a.wrl $models/b.x3dv.gz $models/notes.txt
failed=0

zpty -b shell zsh -f -i
# What each line sends is followed by a command printing a sum, and the
# terminal is read up to the sum: the sum as typed cannot match it.
marker=0
output=
send() { # KEYS: sends them, then the marker; the terminal's output up to it goes to $output
  (( marker += 1 ))
  zpty -w shell "$1"$'\n'"print DONE-\$(( $marker * 1000 + 1 ))"
  zpty -r shell output "*DONE-$(( marker * 1000 + 1 ))*"
  output=${output//$'\e'\[[0-9;?]#[a-zA-Z]/}
}
send "PS1='> '; fpath=($unpacked/usr/share/zsh/vendor-completions \$fpath); autoload -Uz compinit; compinit -u -D; cd $models"
[[ $output == *'> '* ]] || { print "FAILED: no prompt after setting up:"; print -r -- $output; exit 1 }

expect() { # WHAT LINE WORDS... : a Tab after LINE lists each word; -WORD must not be listed
  local what=$1 line=$2 out word
  shift 2
  # Tab lists; Ctrl-U then clears the line for the marker.
  send "$line"$'\t\C-u'
  out=$output
  for word in $@; do
    if [[ $word == -* && $word != --* ]]; then
      [[ $out != *${word#-}* ]] || { print "FAILED: $what: ${word#-} listed"; failed=1; return 0 }
    elif [[ $out != *$word* ]]; then
      print "FAILED: $what: $word not listed in:"; print -r -- $out; failed=1; return 0
    fi
  done
  print "ok: $what"
}

readers=(${(s:|:)$($unpacked/usr/bin/wrml2lumivex --help | sed -n 's/^ *--reader \([^:]*\):.*/\1/p')})
(( $#readers > 1 )) || { print "FAILED: no reader names in wrml2lumivex --help"; failed=1 }
expect "--reader lists the readers of --help" "wrml2lumivex --reader " $readers
expect "--smooth lists --smooth-faces" "wrml2lumivex --sm" --smooth-faces
expect "models, not other files" "wrml2lumivex " a.wrl b.x3dv.gz folder -notes.txt
expect "the window: models, not other files" "wrmltolumivex " a.wrl b.x3dv.gz -notes.txt
expect "the window's options" "wrmltolumivex -" --version --help-all
exit $failed
