#!/bin/sh
# tools/measure.sh: runs the benchmarks and prints the tables of
# docs/performance.md in Markdown, so that its figures can be made again on
# any machine. It builds the release preset's benchmarks first, then runs
# build/bin/basin_bench (the render pass headless and in real windows, on
# X11 and on Wayland, the resize, and basin_explorer.exe under Wine when the
# windows preset is built), build/bin/present_bench, build/bin/orbit_bench and, when the web
# edition and its browser driver are built (tools/build_web.sh), node
# bench/web_bench.js. A benchmark that cannot run here is left out with one
# line saying why. Every ratio is taken from the times of one run.
# The benchmarks' own output goes to build/measure/ (JSON and console), the
# tables to stdout and to build/measure/figures.md.
set -u
cd "$(dirname "$0")/.." || exit 1

out=build/measure
mkdir -p "$out" || exit 1

log() { printf '%s\n' "$*" >&2; }

cmake --preset release >/dev/null || exit 1
cmake --build --preset release -j"$(nproc)" --target basin_bench present_bench orbit_bench \
    >"$out/build.log" 2>&1 || { log "measure.sh: the release build failed (see $out/build.log)"; exit 1; }

# The tables are kept in build/measure/figures.md, and printed from there
# when the script ends.
exec 3>&1 >"$out/figures.md"
trap 'cat "$out/figures.md" >&3' EXIT

loadNow() { cut -d' ' -f1-3 /proc/loadavg; }
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
loadBefore=$(loadNow)

# Google Benchmark's JSON, one key a line, flattened to "name<TAB>key<TAB>value"
# lines: the real time in milliseconds, an error's message, user counters.
flatten() {
    awk '
    function unquote(s) { sub(/^[^:]*: */, "", s); sub(/,$/, "", s); gsub(/^"|"$/, "", s); return s }
    /^  "benchmarks"/ { inside = 1; next }
    !inside { next }
    /^      "name":/ {
        name = unquote($0)
        sub(/\/(iterations:[0-9]+|manual_time|real_time)(\/.*)?$/, "", name)
        next
    }
    /^      "real_time":/ { time = unquote($0) + 0; next }
    /^      "time_unit":/ {
        unit = unquote($0)
        scale = unit == "ns" ? 1e-6 : unit == "us" ? 1e-3 : unit == "s" ? 1e3 : 1
        printf "%s\tms\t%.9g\n", name, time * scale
        next
    }
    /^      "error_message":/ { printf "%s\terror\t%s\n", name, unquote($0); next }
    /^      "(fps|frames|compositor_cpu_ms|compositor_ms|program_ms)":/ { key = $1; gsub(/[":]/, "", key); printf "%s\t%s\t%s\n", name, key, unquote($0) + 0 }
    ' "$1"
}

# The awk functions that every table uses: the flattened records in
# ms[name], error[name], counter[name, key]; a time written with three
# significant figures, a ratio with one decimal (two below 2).
tableFunctions='
function load(file,   line, f) {
    while ((getline line < file) > 0) {
        split(line, f, "\t")
        if (f[2] == "ms") ms[f[1]] = f[3]
        else if (f[2] == "error") error[f[1]] = f[3]
        else counter[f[1], f[2]] = f[3]
    }
}
function has(name) { return (name in ms) && !(name in error) }
function t(x) {
    if (x >= 100) return sprintf("%.0f ms", x)
    if (x >= 10) return sprintf("%.1f ms", x)
    if (x >= 1) return sprintf("%.2f ms", x)
    return sprintf("%.3g ms", x)
}
function r(x) { return x < 2 ? sprintf("%.2f ×", x) : sprintf("%.1f ×", x) }
function cell(name) { return has(name) ? t(ms[name]) : "–" }
function ratio(name, base) { return has(name) && has(base) ? r(ms[base] / ms[name]) : "–" }
function skipped(name) { if (name in error) printf "\n%s: skipped, %s\n", name, error[name] }
'

printf '## The machine and the run\n\n'
printf '%s, %s logical cores, load average %s at the start; release build, commit %s, %s.\n' \
    "$cpu" "$(nproc)" "$loadBefore" "$(git rev-parse --short HEAD 2>/dev/null || echo unknown)" \
    "$(date -u +%Y-%m-%d)"

# ---- basin_bench ----------------------------------------------------------------
log "measure.sh: basin_bench (about a minute; longer the first time Wine makes its prefix)"
build/bin/basin_bench --benchmark_out="$out/basin_bench.json" --benchmark_out_format=json \
    >"$out/basin_bench.txt" 2>&1
flatten "$out/basin_bench.json" >"$out/basin_bench.tsv"
kernel=$(sed -n 's/.*(vector kernel: \([^)]*\)).*/\1/p' "$out/basin_bench.txt")

printf '\n## The render pass (basin_bench; vector kernel: %s)\n\n' "${kernel:-unknown}"
awk "$tableFunctions"'
BEGIN {
    load(ARGV[1])
    print "| Pass | 1920 × 1080 | vs plain | 3840 × 2160 | vs plain |"
    print "|---|---|---|---|---|"
    split("plain vector cores window", passes, " ")
    for (k = 1; k <= 4; ++k) {
        a = "RenderPass/" passes[k] "/1920x1080"; b = "RenderPass/" passes[k] "/3840x2160"
        printf "| `RenderPass/%s` | %s | %s | %s | %s |\n", passes[k], cell(a),
               ratio(a, "RenderPass/plain/1920x1080"), cell(b), ratio(b, "RenderPass/plain/3840x2160")
    }
    skipped("RenderPass/window/1920x1080")

    printf "\n## The pass on Wayland (basin_bench)\n\n"
    print "| Window at 1920 × 1080 | Time | vs the X11 window | more than the X11 window | the program'"'"'s share | the compositor'"'"'s share | weston'"'"'s processor time |"
    print "|---|---|---|---|---|---|---|"
    x = "RenderPass/window/1920x1080"; w = "RenderPass/wayland/1920x1080"
    printf "| `RenderPass/window` (X11) | %s | 1 × | | | | |\n", cell(x)
    printf "| `RenderPass/wayland` (weston, pixman) | %s | %s | %s | %s | %s | %s |\n", cell(w),
           has(w) && has(x) ? sprintf("%.2f ×", ms[w] / ms[x]) : "–",
           has(w) && has(x) ? t(ms[w] - ms[x]) : "–",
           has(w) && ((w, "program_ms") in counter) ? t(counter[w, "program_ms"]) : "–",
           has(w) && ((w, "compositor_ms") in counter) ? t(counter[w, "compositor_ms"]) : "–",
           has(w) ? t(counter[w, "compositor_cpu_ms"]) : "–"
    skipped(w)

    printf "\n## A resize from 1920 × 1080 to 3840 × 2160 (basin_bench)\n\n"
    print "| Case | Time | vs the click at 3840 × 2160 |"
    print "|---|---|---|"
    printf "| `RenderPass/window/3840x2160` (a click) | %s | 1 × |\n", cell("RenderPass/window/3840x2160")
    printf "| `RenderPass/resize/3840x2160` | %s | %s |\n", cell("RenderPass/resize/3840x2160"),
           has("RenderPass/resize/3840x2160") && has("RenderPass/window/3840x2160") ? \
           sprintf("%.2f ×", ms["RenderPass/resize/3840x2160"] / ms["RenderPass/window/3840x2160"]) : "–"
    skipped("RenderPass/resize/3840x2160")

    printf "\n## basin_explorer.exe under Wine (basin_bench)\n\n"
    print "| Window | 1920 × 1080 | vs the Linux window | 3840 × 2160 | vs the Linux window |"
    print "|---|---|---|---|---|"
    split("window wine", kinds, " ")
    for (k = 1; k <= 2; ++k) {
        a = "RenderPass/" kinds[k] "/1920x1080"; b = "RenderPass/" kinds[k] "/3840x2160"
        la = "RenderPass/window/1920x1080"; lb = "RenderPass/window/3840x2160"
        printf "| `RenderPass/%s` | %s | %s | %s | %s |\n", kinds[k], cell(a),
               has(a) && has(la) ? sprintf("%.2f ×", ms[a] / ms[la]) : "–", cell(b),
               has(b) && has(lb) ? sprintf("%.2f ×", ms[b] / ms[lb]) : "–"
    }
    skipped("RenderPass/wine/1920x1080")
}' "$out/basin_bench.tsv"

# ---- present_bench --------------------------------------------------------------
log "measure.sh: present_bench"
build/bin/present_bench --benchmark_out="$out/present_bench.json" --benchmark_out_format=json \
    >"$out/present_bench.txt" 2>&1
flatten "$out/present_bench.json" >"$out/present_bench.tsv"
printf '\n## One present at a 1920 × 1080 client area (present_bench)\n\n'
awk "$tableFunctions"'
BEGIN {
    load(ARGV[1])
    print "| Present at 1920 × 1080 | X11 (MIT-SHM) | Wayland | Wayland vs X11 |"
    print "|---|---|---|---|"
    split("whole band", areas, " ")
    titles["whole"] = "the whole client area"; titles["band"] = "a band of 64 columns"
    for (k = 1; k <= 2; ++k) {
        x = "Present/x11/" areas[k]; w = "Present/wayland/" areas[k]
        printf "| %s | %s | %s | %s |\n", titles[areas[k]], cell(x), cell(w),
               has(x) && has(w) ? r(ms[w] / ms[x]) " as long" : "–"
    }
    skipped("Present/x11/whole"); skipped("Present/wayland/whole")
}' "$out/present_bench.tsv"

# ---- orbit_bench ----------------------------------------------------------------
log "measure.sh: orbit_bench"
build/bin/orbit_bench --benchmark_out="$out/orbit_bench.json" --benchmark_out_format=json \
    >"$out/orbit_bench.txt" 2>&1
flatten "$out/orbit_bench.json" >"$out/orbit_bench.tsv"
printf '\n## orbit_animator (orbit_bench)\n\n'
awk "$tableFunctions"'
BEGIN {
    load(ARGV[1])
    print "| One frame | kick 0.1 | kick 3.5 (the largest) |"
    print "|---|---|---|"
    printf "| the orbit field, points dropped | %s | %s |\n", cell("fieldToEmptySink/0"), cell("fieldToEmptySink/1")
    printf "| the orbit field, points stored | %s | %s |\n", cell("fieldToStoringSink/0"), cell("fieldToStoringSink/1")
    print ""
    print "| The whole program (llvmpipe), 4 s | Frames | Time a frame | Frames a second | vs the field alone (kick 0.1, stored) |"
    print "|---|---|---|---|---|"
    split("wholeFrameUnderXvfb wholeFrameUnderWeston", runs, " ")
    split("X11 window on Xvfb|Wayland window in weston (pixman, nested in Xvfb)", names, "|")
    for (k = 1; k <= 2; ++k) {
        f = runs[k]
        printf "| %s | %s | %s | %s | %s |\n", names[k], has(f) ? counter[f, "frames"] : "–", cell(f),
               has(f) ? sprintf("%.0f", counter[f, "fps"]) : "–",
               has(f) && has("fieldToStoringSink/0") ? r(ms[f] / ms["fieldToStoringSink/0"]) : "–"
    }
    skipped("wholeFrameUnderXvfb"); skipped("wholeFrameUnderWeston")
}' "$out/orbit_bench.tsv"

# ---- web_bench ------------------------------------------------------------------
printf '\n## basin_explorer in the browser (web_bench)\n\n'
if ! command -v node >/dev/null 2>&1; then
    printf 'Skipped: node not found (Debian nodejs).\n'
elif [ ! -f build-web/bin/basin_explorer.html ] || [ ! -d build-web/node/node_modules/puppeteer-core ]; then
    # shellcheck disable=SC2016 # the command to type, not to expand
    printf 'Skipped: no web build with its browser driver (run tools/build_web.sh "$PWD" first).\n'
else
    log "measure.sh: web_bench in chromium, Firefox and WebKit (about two minutes)"
    node bench/web_bench.js 11 >"$out/web_bench.txt" 2>&1
    awk '
    function t(x) { return x >= 100 ? sprintf("%.0f ms", x) : x >= 10 ? sprintf("%.1f ms", x) : sprintf("%.2f ms", x) }
    function r(x) { return x < 2 ? sprintf("%.2f ×", x) : sprintf("%.1f ×", x) }
    /^SKIPPED/ { print "Skipped: " substr($0, 10); skip = 1 }
    /^basin_explorer in / { header = $0 }
    / left out: / { print "Left out: " $0 "\n" }
    /^the page.s thread/ { accounts = 1; next }
    /^native, same run:/ { gsub(/,/, ""); nativePlain = $5; nativeCores = $8; nativeWindow = $11; next }
    /^  (resize|click) / {
        gsub(/,/, "")
        key = $1 SUBSEP $2
        if (!accounts) { pass[key] = $3; if (!($2 in seen)) { seen[$2] = 1; order[++builds] = $2 } }
        else { presents[key] = $3; presentMs[key] = $5; turnMs[key] = $11; wakeMs[key] = $14; ownMs[key] = $20 }
    }
    END {
        if (skip || builds == 0) { if (!skip) print "Skipped: web_bench printed no passes (see build/measure/web_bench.txt)."; exit }
        sub(/;.*/, "", header); print header "."
        print ""
        print "| Build | from a resize | from a click | vs web plain | vs native plain | time vs native `cores` | time vs the native window |"
        print "|---|---|---|---|---|---|---|"
        names["plain"] = "`plain` (one thread, plain kernel)"
        names["simd"] = "`simd` (one thread, two SIMD lanes)"
        names["threads"] = "`threads` (SIMD on worker threads)"
        for (k = 1; k <= builds; ++k) {
            b = order[k]; cl = pass["click", b]
            # WebKit times no resize: its column says so.
            if (!(("resize", b) in pass)) {
                printf "| %s | – | %s | – / %s | – / %s | – / %s | – / %s |\n", (b in names) ? names[b] : b, t(cl),
                       ("click", "plain") in pass ? r(pass["click", "plain"] / cl) : "–", nativePlain ? r(nativePlain / cl) : "–",
                       nativeCores ? r(cl / nativeCores) : "–", nativeWindow ? r(cl / nativeWindow) : "–"
                continue
            }
            rs = pass["resize", b]
            web = ("resize", "plain") in pass ? r(pass["resize", "plain"] / rs) " / " r(pass["click", "plain"] / cl) : "–"
            nat = nativePlain ? r(nativePlain / rs) " / " r(nativePlain / cl) : "–"
            cor = nativeCores ? r(rs / nativeCores) " / " r(cl / nativeCores) : "–"
            win = nativeWindow ? r(rs / nativeWindow) " / " r(cl / nativeWindow) : "–"
            printf "| %s | %s | %s | %s | %s | %s | %s |\n", (b in names) ? names[b] : b, t(rs), t(cl), web, nat, cor, win
        }
        if (nativePlain) printf "| native plain / `cores` / window, same run | %s / %s / %s | | | | | |\n", t(nativePlain), t(nativeCores), nativeWindow ? t(nativeWindow) : "–"
        print ""
        print "| The page'"'"'s thread in a pass | presents | copying to the canvas | turns to the browser | wake | the program'"'"'s own work |"
        print "|---|---|---|---|---|---|"
        for (k = 1; k <= builds; ++k)
            for (j = 1; j <= 2; ++j) {
                kind = j == 1 ? "resize" : "click"; key = kind SUBSEP order[k]
                if (key in presents)
                    printf "| %s, from a %s | %d | %s | %s | %s | %s |\n", order[k], kind, presents[key],
                           t(presentMs[key]), t(turnMs[key]), t(wakeMs[key]), t(ownMs[key])
            }
    }' "$out/web_bench.txt"
fi

printf '\nLoad average at the end: %s.\n' "$(loadNow)"
