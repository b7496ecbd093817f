# Sourced. debian_source PACKAGE DIR: Debian 12's source package PACKAGE
# unpacked under DIR, fetched through a source list of our own: the
# system's apt sources stay as they are. Prints the unpacked folder.
debian_source() {
  local package=$1 dir=$2 apt
  apt=$dir/apt
  rm -rf "$apt" && mkdir -p "$apt/sources.list.d" "$apt/lists/partial"
  cat >"$apt/sources.list.d/debian-src.sources" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  local opts=(-o "Dir::Etc::SourceParts=$apt/sources.list.d" -o Dir::Etc::SourceList=/dev/null -o "Dir::State::Lists=$apt/lists")
  apt-get "${opts[@]}" update -qq
  (cd "$dir" && apt-get "${opts[@]}" source -qq "$package" >/dev/null 2>&1)
  find "$dir" -maxdepth 1 -type d -name "$package-*" | head -1
}
