# The same-bits digest through the Python package: every section equals tests/digest/expected.txt.
# SPDX-License-Identifier: MIT
import os
import warnings

import pytest

import digest_replay


def expected():
    out = {}
    with open(os.environ["QVPY_DIGEST_EXPECTED"]) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, d = line.split()
            out[name] = int(d, 16)
    return out


EXPECTED = expected()


@pytest.fixture(scope="module")
def digests():
    return {}


@pytest.mark.parametrize("name,compute", digest_replay.SECTIONS, ids=[n for n, _ in digest_replay.SECTIONS])
def test_section(name, compute, digests):
    got = compute()
    digests[name] = got
    assert name in EXPECTED, "%s is replayed here but not in expected.txt" % name
    assert got == EXPECTED[name], "%s: 0x%016x through the package, 0x%016x expected" % (
        name, got, EXPECTED[name])


def test_total(digests):
    """The total covers every section, so it is checked where this replay knows them all;
    sections the program gained since are named (their functions still pass test_catalogue)."""
    replayed = [n for n, _ in digest_replay.SECTIONS]
    missing = [n for n in EXPECTED if n not in replayed and n != "total"]
    if missing:
        warnings.warn("sections not replayed through Python: " + " ".join(missing))
        pytest.skip("expected.txt has sections this replay lacks: " + " ".join(missing))
    assert set(digests) == set(replayed), "run with the section tests"
    got = digest_replay.total([(n, digests[n]) for n in EXPECTED if n != "total"])
    assert got == EXPECTED["total"]
