# Sourced by the benchmark scripts: a tree of empty video files, made once and kept.
# make_video_tree DIR TOPS  ->  DIR/t{00..TOPS-1}/s{00..49}/f{00..49}.mp4 (TOPS x 2,500 files)
make_video_tree() {
  local tree="$1" tops="$2" top sub d
  [ -f "$tree.done" ] && return 0
  echo "making the tree (once)..."
  rm -rf "$tree"
  for top in $(seq -w 0 $((tops - 1))); do
    for sub in $(seq -w 0 49); do
      d="$tree/t$top/s$sub"
      mkdir -p "$d"
      (cd "$d" && touch f{00..49}.mp4)
    done
  done
  : > "$tree.done"
}
