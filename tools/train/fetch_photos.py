#!/usr/bin/python3
"""Fetch the training and held-out photographs from Debian packages without
installing anything (apt-get download, dpkg-deb -x), check each file against
the checksum in photos.tsv, and write the prepared 8-bit RGB ground truth to
WORK/hr/ROLE/NAME.png (ROLE: train, holdout, unseen, extra).

A path of the form FILE.rcc:/PATH is a picture inside a Qt resource file (the
GCompris packages keep their pictures in .rcc files), read here without Qt.

    /usr/bin/python3 tools/train/fetch_photos.py --work /work/scratch/photos
"""

import argparse
import glob
import hashlib
import io
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image

import sr_common

Image.MAX_IMAGE_PIXELS = None


def fetch_package(work, package, version):
    debs = os.path.join(work, "debs")
    root = os.path.join(work, "extract", package)
    if os.path.isdir(root):
        return root
    os.makedirs(debs, exist_ok=True)
    found = glob.glob(os.path.join(debs, package + "_*.deb"))
    if not found:
        subprocess.run(["apt-get", "download", f"{package}={version}"], cwd=debs, check=True)
        found = glob.glob(os.path.join(debs, package + "_*.deb"))
    if len(found) != 1:
        sys.exit(f"expected one .deb for {package}, found {found}")
    os.makedirs(root + ".part", exist_ok=True)
    subprocess.run(["dpkg-deb", "-x", found[0], root + ".part"], check=True)
    os.rename(root + ".part", root)
    return root


def read_rcc(rcc_path):
    """Files of a Qt resource file (rcc format 1-3) as {"/path/in/it": bytes}."""
    with open(rcc_path, "rb") as f:
        data = f.read()
    if data[:4] != b"qres":
        sys.exit(f"{rcc_path}: not a Qt resource file")
    version, tree, payload, names = struct.unpack(">IIII", data[4:20])
    node_size = 14 if version == 1 else 22  # later versions add a modification time

    def name_at(offset):
        (length,) = struct.unpack(">H", data[names + offset:names + offset + 2])
        start = names + offset + 6  # length, hash, then UTF-16 text
        return data[start:start + 2 * length].decode("utf-16-be")

    files = {}
    pending = [(0, "")]  # (node index, path of its folder)
    while pending:
        index, folder = pending.pop()
        at = tree + index * node_size
        name_offset, flags = struct.unpack(">IH", data[at:at + 6])
        path = f"{folder}/{name_at(name_offset)}" if index else ""
        if flags & 2:  # folder: child count, first child index
            count, first = struct.unpack(">II", data[at + 6:at + 14])
            pending.extend((first + i, path) for i in range(count))
            continue
        (offset,) = struct.unpack(">I", data[at + 10:at + 14])
        (length,) = struct.unpack(">I", data[payload + offset:payload + offset + 4])
        blob = data[payload + offset + 4:payload + offset + 4 + length]
        if flags & 4:
            sys.exit(f"{path} in {rcc_path}: zstd-compressed resources are not supported")
        if flags & 1:  # zlib, after a 4-byte uncompressed size
            blob = zlib.decompress(blob[4:])
        files[path] = blob
    return files


def read_source(root, path, rcc_cache):
    """The bytes of a photos.tsv path under an extracted package root."""
    in_rcc = sr_common.rcc_parts(path)
    if not in_rcc:
        with open(os.path.join(root, path.lstrip("/")), "rb") as f:
            return f.read()
    rcc = os.path.join(root, in_rcc[0].lstrip("/"))
    if rcc not in rcc_cache:
        rcc_cache[rcc] = read_rcc(rcc)
    return rcc_cache[rcc][in_rcc[1]]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True, help="scratch folder outside the repository")
    args = ap.parse_args()

    roots = {p: fetch_package(args.work, p, v) for p, v in sr_common.PACKAGES.items()}
    rows = sr_common.read_photo_list()
    rcc_cache = {}
    totals = {}
    for row in rows:
        blob = read_source(roots[row["package"]], row["path"], rcc_cache)
        if hashlib.sha256(blob).hexdigest() != row["sha256"]:
            sys.exit(f"checksum mismatch: {row['package']} {row['path']}")
        out = sr_common.prepared_path(args.work, row)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with Image.open(io.BytesIO(blob)) as im:
            im = sr_common.reduce_photo(im.convert("RGB"))
            im.save(out + ".part.png")
        os.replace(out + ".part.png", out)
        count, pixels = totals.get(row["role"], (0, 0))
        totals[row["role"]] = (count + 1, pixels + im.size[0] * im.size[1])
        print(f"{row['role']:8s} {im.size[0]:5d}x{im.size[1]:<5d} {os.path.basename(out)}")
    for role, (count, pixels) in totals.items():
        print(f"{role:8s} {count:4d} photos, {pixels / 1e6:7.1f} Mpixels prepared")
    print(f"{len(rows)} photos prepared in {os.path.join(args.work, 'hr')}")


if __name__ == "__main__":
    main()
