#!/usr/bin/env bash
# Synthesises one game sound with sox: sounds.sh KEY OUT. The output format follows OUT's extension (.ogg, .mp3).
# Every sound is built from plain oscillators, so the build needs nothing but sox.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 KEY OUT" >&2
    exit 2
fi
key=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

RATE=44100
# Peak level of the written file in dB; short, dense UI sounds sit a little lower.
LEVEL=-1
# Intermediate files are 32-bit float so that mixing many quiet voices loses nothing.
F=(-r "$RATE" -e floating-point -b 32)

# Prints a fresh intermediate file name (unique even when called from a command substitution).
tmp() {
    mktemp "$work/pXXXXXXXX.wav"
}

# bell FILE LENGTH NOTE GAIN_DB: a soft glassy ping (fundamental, fifth above the octave, quick decay).
bell() {
    sox -n "${F[@]}" -c 1 "$1" synth "$2" sine "$3" sine mix "$(hz "$3" 19)" \
        fade l 0.004 "$2" "$(awk -v l="$2" 'BEGIN { print l * 0.9 }')" gain "$4"
}

# pluck FILE LENGTH NOTE GAIN_DB: a mellow plucked string.
pluck() {
    sox -n "${F[@]}" -c 1 "$1" synth "$2" pluck "$3" lowpass 3500 fade h 0.003 "$2" "$(awk -v l="$2" 'BEGIN { print l * 0.6 }')" \
        gain "$4"
}

# pad FILE LENGTH NOTE GAIN_DB: a warm sustained voice with slow attack and release.
pad() {
    sox -n "${F[@]}" -c 1 "$1" synth "$2" triangle "$3" sine mix "$3" lowpass 1200 tremolo 0.3 20 \
        fade q "$(awk -v l="$2" 'BEGIN { print l * 0.3 }')" "$2" "$(awk -v l="$2" 'BEGIN { print l * 0.4 }')" gain "$4"
}

# hz NOTE SEMITONES: the frequency of NOTE (like C5 or F#4) shifted by SEMITONES, in Hz.
hz() {
    local name=$1 shift=$2
    local letter=${name:0:1} rest=${name:1} base
    case $letter in
        C) base=-9 ;; D) base=-7 ;; E) base=-5 ;; F) base=-4 ;; G) base=-2 ;; A) base=0 ;; B) base=2 ;;
        *) echo "bad note $name" >&2; exit 1 ;;
    esac
    case $rest in
        \#*) base=$((base + 1)); rest=${rest:1} ;;
        b*) base=$((base - 1)); rest=${rest:1} ;;
    esac
    awk -v n=$((base + (rest - 4) * 12 + shift)) 'BEGIN { printf "%.2f", 440 * 2 ^ (n / 12) }'
}

# at FILE SECONDS: prints a copy of FILE delayed by SECONDS of silence.
at() {
    local delayed
    delayed=$(tmp)
    sox "$1" "$delayed" pad "$2"
    echo "$delayed"
}

# mix OUT FILE...: sums the files at full level (no 1/N scaling).
mix() {
    local target=$1
    shift
    if [ $# -eq 1 ]; then
        cp "$1" "$target"
        return
    fi
    local args=()
    for f in "$@"; do args+=(-v 1 "$f"); done
    sox -m "${args[@]}" "${F[@]}" "$target"
}

# finish FILE LENGTH FADE EFFECTS...: applies the effects (with room for their tails), cuts to LENGTH seconds with
# a FADE-second fade-out and writes the final file peaking at LEVEL dB.
finish() {
    local source=$1 length=$2 fadeout=$3 room
    shift 3
    local cut=()
    room=$(awk -v l="$length" -v d="$(soxi -D "$source")" 'BEGIN { print (l > d ? l - d : 0) }')
    [ "$room" = 0 ] && cut=(trim 0 "$length")
    sox "$source" -r "$RATE" "$out" pad 0 "$room" "$@" "${cut[@]}" fade t 0 "$length" "$fadeout" norm "$LEVEL"
}

# The connect notes climb a major pentatonic scale, one step per tile in the path.
CONNECT_NOTES=(C5 D5 E5 G5 A5 C6 D6 E6)

case $key in
    game_connect[1-8])
        i=${key#game_connect}
        note=${CONNECT_NOTES[$((i - 1))]}
        a=$(tmp); b=$(tmp); m=$(tmp)
        bell "$a" 0.32 "$note" -6
        sox -n "${F[@]}" -c 1 "$b" synth 0.05 sine "$(hz "$note" -12)-$(hz "$note" 0)" fade q 0.002 0.05 0.03 gain -14
        mix "$m" "$a" "$b"
        finish "$m" 0.45 0.12 reverb 30 50 40 100 0 0
        ;;
    game_merge1)
        # A rising swoosh into a bright two-note chime.
        s=$(tmp); c1=$(tmp); c2=$(tmp); m=$(tmp)
        sox -n "${F[@]}" -c 1 "$s" synth 0.12 sine 260-980 fade q 0.01 0.12 0.05 gain -8
        bell "$c1" 0.5 E6 -8
        bell "$c2" 0.5 B6 -12
        mix "$m" "$s" "$(at "$c1" 0.08)" "$(at "$c2" 0.1)"
        finish "$m" 0.75 0.2 reverb 35 50 60 100 0 0
        ;;
    game_entry)
        # A gentle rising flourish that opens the board.
        parts=()
        t=0
        for note in C5 E5 G5 C6 E6; do
            p=$(tmp)
            bell "$p" 0.9 "$note" -8
            parts+=("$(at "$p" "$t")")
            t=$(awk -v t="$t" 'BEGIN { print t + 0.09 }')
        done
        base=$(tmp)
        pad "$base" 1.6 C4 -14
        parts+=("$base")
        m=$(tmp)
        mix "$m" "${parts[@]}"
        finish "$m" 1.9 0.6 reverb 50 50 80 100 10 0
        ;;
    pp_fly)
        # Coins tumbling: quick high pings that spread out and fade.
        parts=()
        t=0
        for note in E7 B6 G#7 E7 B7 G#7 E7; do
            p=$(tmp)
            bell "$p" 0.25 "$note" -10
            parts+=("$(at "$p" "$t")")
            t=$(awk -v t="$t" 'BEGIN { print t + 0.065 }')
        done
        m=$(tmp)
        mix "$m" "${parts[@]}"
        finish "$m" 0.8 0.25 highpass 600 reverb 25 50 40 100 0 0
        ;;
    level_up)
        # A short fanfare: an ascending arpeggio resolving on a held major chord.
        parts=()
        t=0
        for note in C5 E5 G5 C6 E6 G6; do
            p=$(tmp)
            pluck "$p" 0.5 "$note" -8
            parts+=("$(at "$p" "$t")")
            t=$(awk -v t="$t" 'BEGIN { print t + 0.08 }')
        done
        for note in C5 E5 G5 C6; do
            p=$(tmp)
            bell "$p" 1.1 "$note" -12
            parts+=("$(at "$p" 0.48)")
        done
        m=$(tmp)
        mix "$m" "${parts[@]}"
        finish "$m" 1.7 0.5 reverb 45 50 80 100 10 0
        ;;
    game_levelBar)
        # The level bar filling: a shimmering upward glide.
        a=$(tmp); b=$(tmp); m=$(tmp)
        sox -n "${F[@]}" -c 1 "$a" synth 0.5 sine 520-1560 tremolo 18 60 fade q 0.02 0.5 0.2 gain -8
        sox -n "${F[@]}" -c 1 "$b" synth 0.5 sine 780-2340 fade q 0.02 0.5 0.25 gain -16
        mix "$m" "$a" "$b"
        finish "$m" 0.65 0.15 reverb 30 50 50 100 0 0
        ;;
    ui_btn_click)
        LEVEL=-4
        # A soft, rounded tap.
        a=$(tmp); b=$(tmp); m=$(tmp)
        sox -n "${F[@]}" -c 1 "$a" synth 0.06 sine 1400-700 fade q 0.001 0.06 0.05 gain -6
        sox -n "${F[@]}" -c 1 "$b" synth 0.012 pinknoise fade q 0.001 0.012 0.01 lowpass 4000 gain -18
        mix "$m" "$a" "$b"
        finish "$m" 0.11 0.03
        ;;
    button)
        LEVEL=-4
        # A wooden "tock", lower than the UI tap.
        a=$(tmp); m=$(tmp)
        sox -n "${F[@]}" -c 1 "$a" synth 0.09 sine 720-380 sine mix 1440-760 fade q 0.001 0.09 0.08 gain -6
        cp "$a" "$m"
        finish "$m" 0.11 0.02 lowpass 5000
        ;;
    ui_pop_up)
        LEVEL=-4
        a=$(tmp)
        sox -n "${F[@]}" -c 1 "$a" synth 0.16 sine 380-980 fade q 0.005 0.16 0.08 gain -6
        finish "$a" 0.24 0.08 reverb 20 50 30 100 0 0
        ;;
    ui_pop_close)
        LEVEL=-4
        a=$(tmp)
        sox -n "${F[@]}" -c 1 "$a" synth 0.16 sine 980-380 fade q 0.005 0.16 0.08 gain -6
        finish "$a" 0.24 0.08 reverb 20 50 30 100 0 0
        ;;
    2048boom)
        # A soft firework: a deep thump, a noise burst and a sparkling chord that rings out.
        thump=$(tmp); burst=$(tmp); parts=()
        sox -n "${F[@]}" -c 1 "$thump" synth 0.6 sine 140-38 fade q 0.002 0.6 0.5 gain -8
        sox -n "${F[@]}" -c 1 "$burst" synth 0.5 brownnoise fade q 0.002 0.5 0.45 lowpass 1800 gain -16
        parts+=("$thump" "$burst")
        t=0.12
        for note in C6 G6 E7 C7 G7 E6; do
            p=$(tmp)
            bell "$p" 0.9 "$note" -20
            parts+=("$(at "$p" "$t")")
            t=$(awk -v t="$t" 'BEGIN { print t + 0.07 }')
        done
        m=$(tmp)
        mix "$m" "${parts[@]}"
        finish "$m" 1.9 0.7 reverb 60 50 90 100 15 0
        ;;
    game_background)
        # A calm 32-second loop: soft pad chords, a plucked arpeggio and a bell melody.
        # Everything is placed on one timeline; the tail that rings past the loop end is folded back onto the
        # start, so the file repeats without a seam.
        loop=32
        chord_len=4
        chords=("C3 G3 E4 B4" "A2 E3 C4 G4" "F2 C3 A3 E4" "G2 D3 B3 F#4"
                "C3 G3 E4 B4" "E2 B2 G3 D4" "F2 C3 A3 E4" "G2 D3 A3 D4")
        arps=("C4 G4 B4 E5" "A3 E4 G4 C5" "F3 C4 E4 A4" "G3 D4 F#4 B4"
              "C4 G4 B4 E5" "E3 B3 D4 G4" "F3 C4 E4 A4" "G3 D4 A4 D5")
        melody=("E5 - G5 -" "C5 - E5 D5" "A4 - C5 -" "B4 - D5 -"
                "G5 - E5 -" "D5 - B4 -" "C5 - A4 E5" "D5 - - -")
        parts=()
        for i in "${!chords[@]}"; do
            start=$((i * chord_len))
            for note in ${chords[$i]}; do
                p=$(tmp)
                pad "$p" 5.2 "$note" -20
                parts+=("$(at "$p" "$start")")
            done
            read -r -a arp <<< "${arps[$i]}"
            for step in 0 1 2 3 4 5 6 7; do
                idx=$(( step < 4 ? step : 7 - step ))
                p=$(tmp)
                pluck "$p" 1.2 "${arp[$idx]}" -22
                parts+=("$(at "$p" "$(awk -v s="$start" -v k="$step" 'BEGIN { print s + k * 0.5 }')")")
            done
            read -r -a tune <<< "${melody[$i]}"
            for beat in 0 1 2 3; do
                note=${tune[$beat]}
                [ "$note" = "-" ] && continue
                p=$(tmp)
                bell "$p" 1.6 "$note" -21
                parts+=("$(at "$p" "$(awk -v s="$start" -v k="$beat" 'BEGIN { print s + k * 1.0 }')")")
            done
        done
        line=$(tmp); wet=$(tmp); head=$(tmp); tail=$(tmp); folded=$(tmp)
        mix "$line" "${parts[@]}"
        sox "$line" "${F[@]}" -c 2 "$wet" remix 1 1 pad 0 4 reverb 70 50 100 100 20 0
        sox "$wet" "$head" trim 0 "$loop"
        sox "$wet" "$tail" trim "$loop"
        mix "$folded" "$head" "$tail"
        sox "$folded" "${F[@]}" "$line" trim 0 "$loop"
        # Music sits under the effects.
        sox "$line" -r "$RATE" "$out" norm -7
        ;;
    *)
        echo "unknown sound key: $key" >&2
        exit 1
        ;;
esac

duration=$(soxi -D "$out")
if ! awk -v d="$duration" 'BEGIN { exit !(d > 0.02) }'; then
    echo "$out: no sound came out (duration $duration s)" >&2
    rm -f "$out"
    exit 1
fi
