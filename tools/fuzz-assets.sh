#!/usr/bin/env bash
# Fuzzes the asset data files (load any text; what loads is registered and instantiates) for a
# bounded time: tools/fuzz-assets.sh [SECONDS] (default 60). Needs clang with libFuzzer; a crash
# leaves its input in the build folder and the script fails.
TARGET=qel_fuzz_assets
source "$(dirname "$0")/fuzz/run.sh"
seed knight '{"templates": {"Character/Knight": {"name": "Knight", "layer": 3, "position": [1, 2, 3], "components": [{"type": "Tag"}], "children": [{"name": "Model", "scale": [2, 2, 2]}]}}, "texts": {"Config/bundle": "[]"}}'
seed ui '{"templates": {"Prefab/View": {"name": "View", "transform": "RectTransform", "children": [{"name": "Label", "active": false}]}}}'
run_fuzz "${1:-60}"
