"""Where the importers find atlas_packer when --packer does not name it."""

import os
import shutil


def find_packer(given):
    """`given` when set; else atlas_packer beside the importers, in the
    project's build (build/release) or on PATH; None when there is none."""
    if given:
        return given
    here = os.path.dirname(os.path.abspath(__file__))
    for candidate in (os.path.join(here, "atlas_packer"),
                      os.path.join(here, "..", "build", "release", "atlas_packer"),
                      shutil.which("atlas_packer")):
        if candidate and os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return None
