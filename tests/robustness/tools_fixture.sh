#!/usr/bin/env bash
# Runs one command with folders of symlink loops that the tools robustness
# suite hands to soundcheck: Windows code under Wine cannot make symbolic
# links, so they are made here, and their folder's Windows path is given in
# TOOLS_LOOP_FOLDER.
#
#   tools_fixture.sh SCRATCH -- COMMAND ARGS...
#
# SCRATCH is emptied first. In it, files/ is a simulator folder whose every
# sound file is a link to itself, and folder/ one whose Sound folder is.
set -euo pipefail
scratch=$1
shift
[ "${1:-}" = -- ] && shift
rm -rf "$scratch"
mkdir -p "$scratch/files/Sound/Q7T2_Sound" "$scratch/folder"
for name in toggle_switch round_switch round_switch_off knob button latch click springloaded round_button lever \
            wiper fire_warn vt9_primer; do
  ln -s "$name.wav" "$scratch/files/Sound/Q7T2_Sound/$name.wav"
done
ln -s canopy_slide.wav "$scratch/files/Sound/canopy_slide.wav"
ln -s wind3.wav "$scratch/files/Sound/wind3.wav"
ln -s Sound "$scratch/folder/Sound"
# Wine's drive Z: is the root of the Unix file system.
absolute=$(cd "$scratch" && pwd)
export TOOLS_LOOP_FOLDER="Z:${absolute//\//\\}"
exec "$@"
