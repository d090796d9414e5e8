# Sourced by the program benchmarks, which run the program with an extension script
# of their own: `make_program_folder EXE SCRIPT` makes the folder $here, removed on
# every way out (an interrupt ends the benchmark too), and in it the program copied
# into bin/ beside the source's resources and script library, a script folder that
# holds only SCRIPT and the benchmarks' step runner (timed_steps.py, which the program
# finds on its script path), and a per-user folder home/ of its own set to English.
# `write_triangles_document N PATH` writes a native document of N one-triangle meshes
# at the root; `print_ratios NOUN FILE` reads FILE's lines "<count> NOUN, <step>:
# <seconds> s ..." and prints how much longer each step took at the largest count
# than at the smallest, in the order of the steps.
make_program_folder() {
    here=$(mktemp -d)
    trap 'rm -rf "$here"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    mkdir -p "$here/bin/resources" "$here/bin/script/extensions" "$here/home/.pelarn"
    for f in "$source_dir"/resources/*; do ln -s "$f" "$here/bin/resources/"; done
    ln -s "$source_dir/script/lib" "$here/bin/script/lib"
    cp "$2" "$here/bin/script/extensions/"
    cp "$source_dir/bench/program/timed_steps.py" "$here/bin/script/"
    cp "$1" "$here/bin/pelarn"
    cat > "$here/home/.pelarn/config.xml" <<CONFIG
<?xml version="1.0" encoding="UTF-8"?>
<pelarn-config xmlns="urn:pelarn:config">
  <int name="locale">58</int>
</pelarn-config>
CONFIG
}

write_triangles_document() {
    python3 - "$1" "$2" <<'WRITE'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
with open(path, 'w') as f:
    f.write('<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n'
            '<pelarn-document xmlns="urn:pelarn:document" version="0.3.5">\n'
            '  <static-object name="root_model">\n    <reflist name="children">\n')
    for i in range(n):
        f.write('      <refitem>id%d</refitem>\n' % (i + 10))
    f.write('    </reflist>\n  </static-object>\n')
    for i in range(n):
        x, z = float(i % 1000), float(i // 1000)
        f.write('  <object classname="polygon_mesh" id="id%d">\n'
                '    <list name="verteces"><item>%g 0 %g</item><item>%g 0 %g</item><item>%g 1 %g</item></list>\n'
                '    <list name="faces"><item>3 0 1 2 </item></list>\n'
                '    <list name="face_uv"><item>0 0 1 0 0 1 </item></list>\n'
                '    <reflist name="face_materials"><refitem>null</refitem></reflist>\n'
                '    <property name="name">o%d</property>\n  </object>\n' % (i + 10, x, z, x + 1, z, x, z, i))
    f.write('</pelarn-document>\n')
WRITE
}
print_ratios() {
    awk -F'[,:] *' -v noun="$1" '{ n = $1 + 0; s = $3 + 0; if (!($2 in first)) { first[$2] = s; low[$2] = n; order[++steps] = $2 }
                  last[$2] = s; high[$2] = n }
                END { for (i = 1; i <= steps; ++i) { k = order[i]; if (high[k] != low[k])
                          printf "%s: %d %s take %.1fx the time of %d\n", k, high[k], noun, last[k] / first[k], low[k] } }' \
        "$2"
}
