# The keys the machine file's readers know: the unit key table, and the known-key lists that
# the readers of [machine], [driver] and the real units suggest from. Source it, then call
# config_keys SOURCE_DIR; it prints one key a line.
# shellcheck shell=bash
config_keys() {
  local src=$1 f
  sed -nE 's/^ *\{"([a-z_0-9]+)", KeyFor::.*/\1/p' "$src/zambios/unit_keys.cpp"
  for f in platform/machine_config.cpp zambios/unit_config.cpp zambios/real_unit_config.cpp; do
    awk '/kKeys\[\] = \{/ { on = 1 } on { print; if (/\};/) on = 0 }' "$src/$f" |
      grep -oE '"[a-z_0-9]+"' | tr -d '"'
  done
}
