# bash completion for wendax-tool: its commands, each command's options, the
# values of --provider, and files (videos, telemetry, outputs) or folders.

_wendax_tool()
{
    local cur prev words cword
    _init_completion || return

    local commands="telemetry id page gpx scan snapshot export events library help"
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local command=${words[1]} options=""
    case $command in
        page) options="--period --provider" ;;
        scan) options="--snapshot-folder --thumbnails --titles" ;;
        snapshot) options="--at --snapshot-folder" ;;
        export) options="--from --to --overlay --replace --cameras --main --rear --interior" ;;
        events) options="--brake --turn --impact --stop --speed-limit --kinds" ;;
        library)
            if [[ $cword -eq 2 && $cur != -* ]]; then
                COMPREPLY=($(compgen -W "keep find rebuild" -- "$cur"))
                return
            fi
            case ${words[2]} in
                keep) options="--emergency --progress" ;;
                find) options="--from --to --near --within --event" ;;
                rebuild) options="" ;;
                *) options="--emergency --progress --from --to --near --within --event" ;;
            esac
            ;;
        help)
            [[ $cword -eq 2 ]] && COMPREPLY=($(compgen -W "${commands% help}" -- "$cur"))
            return
            ;;
    esac

    case $prev in
        --provider)
            COMPREPLY=($(compgen -W "google osm" -- "$cur"))
            return
            ;;
        --kinds | --event)
            COMPREPLY=($(compgen -W "hard_braking hard_acceleration sharp_turn impact stop speeding no_gps camera" -- "$cur"))
            return
            ;;
        --cameras)
            COMPREPLY=($(compgen -W "main each inset side" -- "$cur"))
            return
            ;;
        --main)
            COMPREPLY=($(compgen -W "front rear interior" -- "$cur"))
            return
            ;;
        --period | --at | --from | --to | --brake | --turn | --impact | --stop | --speed-limit | --near | --within)
            return # a number
            ;;
        --snapshot-folder)
            _filedir -d
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
        return
    fi
    case $command in
        scan | library) _filedir -d ;;
        *) _filedir ;;
    esac
} && complete -F _wendax_tool wendax-tool
