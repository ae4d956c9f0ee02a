#!/usr/bin/env python3
# Regenerates every fitted table of the library (src/detail/*_tab.inc), or checks them all.
# SPDX-License-Identifier: MIT
"""Usage: /usr/bin/python3 tools/gen/gen_tables.py [--check]

Runs the generators of the exp2, log2, sine and angle tables (gen_exp2_table.py,
gen_log2_table.py, gen_sin_table.py, gen_angle_tables.py; each also runs alone). Without an
option it writes the files with the figures of the dense grid (about a minute); with --check it
regenerates them on a coarser grid and exits with status 1 on any word or line that differs from
the committed files, or on a table in src/ that neither includes its file nor holds its rows
(the ctest generated_tables).
"""
import sys

sys.dont_write_bytecode = True  # no __pycache__ beside the sources

import gen_angle_tables  # noqa: E402
import gen_exp2_table  # noqa: E402
import gen_log2_table  # noqa: E402
import gen_sin_table  # noqa: E402
import tablegen as tg  # noqa: E402

BUILDERS = [gen_exp2_table.build, gen_log2_table.build, gen_sin_table.build] + \
    gen_angle_tables.BUILDERS

if __name__ == "__main__":
    sys.exit(tg.run(BUILDERS, sys.argv[1:]))
