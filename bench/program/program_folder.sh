# Sourced by the program benchmarks, which run the program with an extension script
# of their own: `make_program_folder EXE SCRIPT` makes the folder $here, removed on
# every way out (an interrupt ends the benchmark too), and in it the program copied
# into bin/ beside the source's resources and script library, a script folder that
# holds only SCRIPT, and a per-user folder home/ of its own set to English.
make_program_folder() {
    here=$(mktemp -d)
    trap 'rm -rf "$here"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    mkdir -p "$here/bin/resources" "$here/bin/script/extensions" "$here/home/.pelarn"
    for f in "$source_dir"/resources/*; do ln -s "$f" "$here/bin/resources/"; done
    ln -s "$source_dir/script/lib" "$here/bin/script/lib"
    cp "$2" "$here/bin/script/extensions/"
    cp "$1" "$here/bin/pelarn"
    cat > "$here/home/.pelarn/config.xml" <<CONFIG
<?xml version="1.0" encoding="UTF-8"?>
<pelarn-config xmlns="urn:pelarn:config">
  <int name="locale">58</int>
</pelarn-config>
CONFIG
}
