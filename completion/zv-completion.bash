# bash completion for wavry and plugvet, installed under both names in
# share/bash-completion/completions. Options come from each program's own
# usage; plugin names and file types from `plugvet -list -json`, which
# prints one JSON object per line in a fixed order of fields.

# The options a program's usage lists: the words before each line's ':'
# that begin with '-'.
_zv_options() {
  "$1" -h 2>/dev/null </dev/null |
    awk -F: '/^ +-/ { n = split($1, w, " "); for (i = 1; i <= n; i++) if (w[i] ~ /^-/) print w[i] }'
}

# One line per plugin that loads: name, kind and file types, separated by
# tabs, the types by blanks. Arguments go to plugvet (a -path of the line).
_zv_plugins() {
  plugvet -list -json "$@" 2>/dev/null </dev/null |
    sed -n 's/^{"name": "\([^"]*\)", "path": "[^"]*", "kind": "\([^"]*\)", .*"file_types": \[\([^]]*\)\], "status": "loaded".*/\1\t\2\t\3/p' |
    sed 's/"//g; s/, / /g'
}

# The value of an option given earlier on the command line, or nothing.
_zv_option_value() {
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == "$1" || ( -n $2 && ${COMP_WORDS[i]} == "$2" ) ]]; then
      printf '%s\n' "${COMP_WORDS[i + 1]}"
    fi
  done | tail -n 1
}

# The -path of the line, as arguments for plugvet.
_zv_path_arguments() {
  local path
  path=$(_zv_option_value -path)
  [[ -n $path ]] && printf '%s\n' -path "$path"
}

_zv_reply() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -W "$1" -- "$2"))
}

# File names (-f) or directories (-d) for the word as the shell reads it,
# the user's quotes removed: one candidate a line, so that blanks stay
# inside a name, and readline quotes each and ends a directory with '/'.
_zv_files() {
  compopt -o filenames 2>/dev/null
  local prefix
  prefix=$(_zv_broken_prefix "$2")
  mapfile -t COMPREPLY < <(compgen "$1" -- "$prefix$2")
  [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]#"$prefix"}")
}

# readline ends the word it completes at a ':' or '=' (COMP_WORDBREAKS),
# which file names may hold too: the part of the name typed before the
# word, when it has no quotes or backslashes to undo.
_zv_broken_prefix() {
  local line=${COMP_LINE:0:COMP_POINT}
  line=${line%"$1"}
  local prefix=${line##*[[:space:]]}
  [[ $prefix == *[:=] && $prefix != *[\'\"\\]* ]] && printf '%s' "$prefix"
}

# Whether a "--" before the word has ended the options.
_zv_after_options() {
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return 0
  done
  return 1
}

# Called as readline calls it: the command, the word and the word before.
_zv_wavry() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} word=$2
  if _zv_after_options; then
    _zv_files -f "$word"
    return
  fi
  local -a path_args
  mapfile -t path_args < <(_zv_path_arguments)
  case $prev in
    -op | -oplugin)
      _zv_reply "$(_zv_plugins "${path_args[@]}" | awk -F'\t' '$2 ~ /^(output|rw) / { print $1 }')" "$cur"
      return ;;
    -OF)
      # The types of the writer named with -op, else of every writer.
      local writer
      writer=$(_zv_option_value -op -oplugin)
      _zv_reply "$(_zv_plugins "${path_args[@]}" | awk -F'\t' -v w="$writer" \
        '$2 ~ /^(output|rw) / && (w == "" || $1 == w) { n = split($3, t, " "); for (i = 1; i <= n; i++) print t[i] }' |
        sort -u)" "$cur"
      return ;;
    -path)
      _zv_files -d "$word"
      return ;;
    -O | -output | -iparam | -oparam)
      _zv_files -f "$word"
      return ;;
    -ob)
      _zv_reply "$(printf '%s\n' 8 16 24 32 33 64)" "$cur"
      return ;;
    -dither)
      _zv_reply "$(printf '%s\n' tpdf none)" "$cur"
      return ;;
    -norm)
      _zv_reply "$(printf '%s\n' -23LUFS -16LUFS -1dBFS -1dBTP)" "$cur"
      return ;;
    -ceiling)
      _zv_reply "$(printf '%s\n' -1dBTP -2dBTP)" "$cur"
      return ;;
    -o | -offset | -l | -length | -g | -gain | -i | -interval | -buf | -debug | -f | -freq | \
      -c | -channel | -b | -bit | -H | -head | -F | -format | -or | -oc | -fade)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    _zv_reply "$(_zv_options wavry)" "$cur"
  else
    _zv_files -f "$word"
  fi
}

_zv_plugvet() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} word=$2
  if _zv_after_options; then
    _zv_files -f "$word"
    return
  fi
  case $prev in
    -path)
      _zv_files -d "$word"
      return ;;
    -debug)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    _zv_reply "$(_zv_options plugvet)" "$cur"
  elif [[ $word == */* ]]; then
    _zv_files -f "$word"
  else
    local -a path_args
    mapfile -t path_args < <(_zv_path_arguments)
    _zv_reply "$(_zv_plugins "${path_args[@]}" | cut -f1 | sort -u)" "$cur"
  fi
}

complete -F _zv_wavry wavry
complete -F _zv_plugvet plugvet
