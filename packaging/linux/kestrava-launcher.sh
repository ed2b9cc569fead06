#!/bin/sh
# Starts Kestrava with its data folder as the working directory, so that the catalogue
# (app.db) and the thumbnails have one home and every later start finds them.
set -e
data="${XDG_DATA_HOME:-$HOME/.local/share}/kestrava"
mkdir -p "$data"
cd "$data"
here="$(dirname "$(readlink -f "$0")")"
exec "$here/../lib/kestrava/kestrava" "$@"
