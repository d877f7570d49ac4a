#!/usr/bin/env bash
# The README check: runs every command of the README's ```sh blocks, as written, in a
# temporary copy of the README and examples/ whose build/maploom is the given binary, and
# checks that each file a comment says is written ("Writes out/x.png", whatever its format)
# exists and is not empty. The build and test commands of the first block are left out:
# they are what CI runs.
#   bash scripts/readme_check.sh path/to/maploom
set -euo pipefail
binary=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/README.md" "$work/"
cp -r "$root/examples" "$work/"
mkdir -p "$work/build"
ln -s "$binary" "$work/build/maploom"

# The ```sh blocks, without the lines that build or test the tree.
awk '/^```sh$/ {inside = 1; next} /^```/ {inside = 0} inside' "$work/README.md" |
  grep -v -E 'scripts/(build|test)\.sh' >"$work/commands.sh"

cd "$work"
echo "README commands:"
sed 's/^/  /' commands.sh
bash -euo pipefail -x commands.sh >"$work/stdout.txt"

status=0
while read -r written; do
  if [ ! -s "$written" ]; then
    echo "README check: the README says the examples write $written, but it is missing or empty" >&2
    status=1
  fi
done < <(grep -E '^#.*Writes' commands.sh | grep -oE 'out/[A-Za-z0-9_./-]+\.[A-Za-z0-9]+' || true)
[ "$status" = 0 ] && echo "README check: every command ran and every file it names was written"
exit "$status"
