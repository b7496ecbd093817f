# Bash completion for rampolo-cli: its commands and their options as its own
# help lists them, the values of options that take one of a few, and the
# names of the connected outputs for --output. Anything else is a file, as
# readline completes it.

_rampolo_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]} command= word
    COMPREPLY=()
    # The command is the first word after the program that is not an option.
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        if [[ $word != -* ]]; then
            command=$word
            break
        fi
    done
    if [[ -z $command ]]; then
        local help
        help=$("$program" --help 2>/dev/null) || return 0
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$(sed -n 's/^  \(-[a-zA-Z], \)\{0,1\}\(--[a-z-]*\).*/\2/p' <<<"$help")" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(sed -n '/^Commands:$/,/^$/s/^  \([a-z]\{1,\}\) .*/\1/p' <<<"$help")" -- "$cur"))
        fi
        return 0
    fi
    case $prev in
    --output)
        COMPREPLY=($(compgen -W "$("$program" displays --names 2>/dev/null)" -- "$cur"))
        return 0
        ;;
    --to)
        # export's folder; night's --to is a time of day.
        if [[ $command == export ]]; then
            COMPREPLY=($(compgen -d -- "$cur"))
            return 0
        fi
        ;;
    esac
    local help
    help=$("$program" "$command" --help 2>/dev/null) || return 0
    # "  --encoding {utf-16le,utf-8}  ...": the option takes one of these.
    if [[ $prev =~ ^--[a-z-]+$ ]]; then
        local choices
        choices=$(sed -n "s/^  ${prev} {\([^}]*\)}.*/\1/p" <<<"$help")
        if [[ -n $choices ]]; then
            COMPREPLY=($(compgen -W "${choices//,/ }" -- "$cur"))
            return 0
        fi
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(sed -n 's/^  \(-[a-zA-Z], \)\{0,1\}\(--[a-z-]*\).*/\2/p' <<<"$help")" -- "$cur"))
    fi
    return 0
}
complete -o default -F _rampolo_cli rampolo-cli
