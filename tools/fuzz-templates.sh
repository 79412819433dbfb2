#!/usr/bin/env bash
# Fuzzes view templates: asset data files naming the UI toolkit's, the framework's, the screens',
# the battle widgets' and the battle screens' component kinds with any properties, instantiated
# and run a frame,
# for a bounded time: tools/fuzz-templates.sh [SECONDS] (default 60). Each shipped view template
# is a seed too, in a file of its own (the two largest are cut at MAX_LEN).
TARGET=qel_fuzz_templates
MAX_LEN=8192
# Short allocation stacks: a template allocates much (rerun a crash input for the full stacks).
ASAN_EXTRA=malloc_context_size=2
source "$(dirname "$0")/fuzz/run.sh"
python3 - "$corpus" "$root"/data/ui/*.json "$root"/data/ui/*/*.json <<'PY'
import json, sys, os
corpus = sys.argv[1]
for f in sys.argv[2:]:
    with open(f, encoding="utf-8") as file:
        doc = json.load(file)
    for i, (key, value) in enumerate(doc.get("templates", {}).items()):
        text = json.dumps({"templates": {key: value}}, separators=(",", ":"))
        name = os.path.basename(f).replace(".json", "") + "-" + str(i)
        with open(os.path.join(corpus, "seed-shipped-" + name), "w", encoding="utf-8") as out:
            out.write(text)
PY
seed grid '{"templates":{"V":{"components":[{"type":"Rect","size":[1e6,3]},{"type":"GridLayoutGroup","cellSize":[0,0],"constraint":"FixedRowCount","constraintCount":10000}],"children":[{"name":"a","components":[{"type":"Image","fillAmount":0.5,"imageType":"Filled","fillMethod":"Radial360"}]},{"name":"b","components":[{"type":"Text","text":"<b>x</b>","fontSize":4096}]}]}}}'
seed widgets '{"templates":{"W":{"components":[{"type":"Canvas"},{"type":"InfoPopUpView","window":"Win","fixedPosition":[1,2]},{"type":"UIPlaySound","trigger":"OnEnabled","volume":1}],"children":[{"name":"Win","components":[{"type":"Rect"},{"type":"InfoText","text":"[a] b","links":["https://x.test/"]}]}]}}}'
run_fuzz "${1:-60}"
