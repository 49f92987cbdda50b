# bash completion for reelcast-cli: its options, the catalogue's entries and files.
_reelcast_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
    -p | --profile | --show-profile | --list-keys)
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$(reelcast-cli --list-profiles 2>/dev/null | cut -f1)" -- "$cur"))
        COMPREPLY+=($(compgen -f -X '!*.xml' -- "$cur"))
        return ;;
    -o | --output-dir)
        COMPREPLY=($(compgen -d -- "$cur"))
        return ;;
    --zoom) COMPREPLY=($(compgen -W "letterbox full panscan 4:3 16:9" -- "$cur")); return ;;
    --deinterlace) COMPREPLY=($(compgen -W "auto on off" -- "$cur")); return ;;
    --decoder) COMPREPLY=($(compgen -W "auto builtin directshow" -- "$cur")); return ;;
    --audio-tracks) COMPREPLY=($(compgen -W "first all" -- "$cur")); return ;;
    --crop) COMPREPLY=($(compgen -W "auto" -- "$cur")); return ;;
    --set | --split-time | --split-size | --target-size | --segment | --title | --author | \
        --year | --copyright | --comment | --jobs)
        return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--list-profiles --show-profile --list-keys --scan --dry-run
            --json --profile --output-dir --set --crop --zoom --deinterlace --audio-tracks
            --split-time --split-size --target-size --segment --whole-one --merge --title
            --author --year --copyright --comment --no-source-tags --decoder --jobs --quiet
            --verbose --help --version" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _reelcast_cli reelcast-cli
