#!/usr/bin/python3
"""How close `wrml2lumivex --max-rows N` stays to the full model, against
MeshLab's Quadric Edge Collapse Decimation to the same triangle count.

For each model whose plain script has between --min-rows and --max-full-rows
rows: the plain and the fitted script are read back into triangles, MeshLab
simplifies the whole model merged into one mesh, and both results are measured
against the full surface by points sampled on each side and their exact
distance to the other (open3d's RaycastingScene). Distances are fractions of
the full model's bounding-box diagonal. Run through bench/fit_quality.sh,
which checks for the tools, finds the models and starts an X server.
"""

import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np
import open3d as o3d

# Ours may be this much worse than MeshLab before the table says so.
WORSE_FACTOR = 1.5
# Each colour's area must stay within this fraction of the full model's.
AREA_TOLERANCE = 0.10


class ToolFailure(Exception):
    pass


class Script:
    """A script read back: per object its colour and its triangles' corners."""

    def __init__(self, text):
        self.rows = 0
        self.colours = []  # per object, "#RRGGBB"
        self.objects = []  # per object, (vertices n x 3, triangles m x 3, 0-based)
        self.bad_faces = 0
        self.bad_lines = 0
        self._read(text)

    def _read(self, text):
        lines = text.split("\r\n")
        if lines and lines[-1] == "":
            lines.pop()
        self.rows = len(lines)
        colour = None
        verts = faces = None
        for line in lines:
            c = line[:1]
            if c == "v" and verts is not None:
                verts.append(line[2:])
            elif c == "f" and faces is not None:
                faces.append(line[2:])
            elif line.startswith("szín("):
                colour = line[5:-1]
            elif line.startswith("obj.start"):
                verts, faces = [], []
            elif line == "obj.end" and verts is not None:
                self._close(colour, verts, faces)
                verts = faces = None
            elif line and not line.startswith((" csoport", "csoport", "hely(")):
                self.bad_lines += 1

    def _close(self, colour, verts, faces):
        v = np.array(" ".join(verts).split(), dtype=np.float64).reshape(-1, 3)
        f = np.array(" ".join(faces).split(), dtype=np.int64).reshape(-1, 3) - 1
        ok = np.all((f >= 0) & (f < len(v)), axis=1)
        self.bad_faces += int((~ok).sum())
        self.colours.append(colour)
        self.objects.append((v, f[ok]))

    def triangles(self):
        return sum(len(f) for _, f in self.objects)

    def merged(self):
        """All objects as one mesh: vertices and 0-based triangles."""
        vs, fs, base = [], [], 0
        for v, f in self.objects:
            vs.append(v)
            fs.append(f + base)
            base += len(v)
        if not vs:
            return np.zeros((0, 3)), np.zeros((0, 3), dtype=np.int64)
        return np.concatenate(vs), np.concatenate(fs)

    def area_by_colour(self):
        areas = {}
        for colour, (v, f) in zip(self.colours, self.objects):
            areas[colour] = areas.get(colour, 0.0) + triangle_areas(v, f).sum()
        return areas


def triangle_areas(v, f):
    if len(f) == 0:
        return np.zeros(0)
    a, b, c = v[f[:, 0]], v[f[:, 1]], v[f[:, 2]]
    return 0.5 * np.linalg.norm(np.cross(b - a, c - a), axis=1)


def sample_surface(v, f, n, seed):
    """n points, uniform by area, from a fixed seed."""
    areas = triangle_areas(v, f)
    total = areas.sum()
    if total <= 0:
        raise ToolFailure("a surface without area cannot be sampled")
    rng = np.random.default_rng(seed)
    tri = rng.choice(len(f), size=n, p=areas / total)
    r1 = np.sqrt(rng.random(n))[:, None]
    r2 = rng.random(n)[:, None]
    a, b, c = v[f[tri, 0]], v[f[tri, 1]], v[f[tri, 2]]
    return (1 - r1) * a + r1 * (1 - r2) * b + r1 * r2 * c


def closest_on_triangles(p, a, b, c):
    """Each point's closest point on its own triangle, in double precision,
    by the Voronoi regions of the corners and edges (Ericson, Real-Time
    Collision Detection, 5.1.5)."""

    def dot(x, y):
        return np.einsum("ij,ij->i", x, y)[:, None]

    ab, ac, ap, bp, cp = b - a, c - a, p - a, p - b, p - c
    d1, d2, d3, d4, d5, d6 = dot(ab, ap), dot(ac, ap), dot(ab, bp), dot(ac, bp), dot(ab, cp), dot(ac, cp)
    va, vb, vc = d3 * d6 - d5 * d4, d5 * d2 - d1 * d6, d1 * d4 - d3 * d2
    with np.errstate(divide="ignore", invalid="ignore"):
        inside = a + ab * (vb / (va + vb + vc)) + ac * (vc / (va + vb + vc))
        on_ab = a + ab * (d1 / (d1 - d3))
        on_ac = a + ac * (d2 / (d2 - d6))
        on_bc = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))
    return np.select(
        [(d1 <= 0) & (d2 <= 0), (d3 >= 0) & (d4 <= d3), (d6 >= 0) & (d5 <= d6),
         (vc <= 0) & (d1 >= 0) & (d3 <= 0), (vb <= 0) & (d2 >= 0) & (d6 <= 0),
         (va <= 0) & (d4 - d3 >= 0) & (d5 - d6 >= 0)],
        [a, b, c, on_ab, on_ac, on_bc], inside)


def incident_triangles(f, vertex_count):
    """Per vertex, the triangles that use it: (start offsets, triangle ids)."""
    corners = f.ravel()
    order = np.argsort(corners, kind="stable")
    starts = np.zeros(vertex_count + 1, dtype=np.int64)
    np.cumsum(np.bincount(corners, minlength=vertex_count), out=starts[1:])
    return starts, order // 3


def distances_to(points, v, f, chunk=4_000_000):
    """Each point's distance to the surface (v, f). Open3D finds the closest
    triangle in float, which near long, thin triangles may be a neighbour of
    the right one and off by 3e-4 of its length; so the distance is taken in
    double precision to every triangle sharing a corner with the one found."""
    # The right triangle is often in the next object, which has its own copy
    # of the corner: neighbours are found by position (unwelded, 0.06-0.08 %
    # of the diagonal was measured between a full model and itself).
    v, at = np.unique(v, axis=0, return_inverse=True)
    f = at.reshape(-1)[f]
    # Open3D (Debian's build keeps Eigen's assertions) aborts on triangles
    # without area; they hold no surface to be near.
    cross = np.cross(v[f[:, 1]] - v[f[:, 0]], v[f[:, 2]] - v[f[:, 0]])
    f = f[np.linalg.norm(cross, axis=1) > 0]
    scene = o3d.t.geometry.RaycastingScene()
    scene.add_triangles(o3d.core.Tensor(v.astype(np.float32)), o3d.core.Tensor(f.astype(np.uint32)))
    found = scene.compute_closest_points(o3d.core.Tensor(points.astype(np.float32)))
    near = f[found["primitive_ids"].numpy().astype(np.int64)]
    starts, tris = incident_triangles(f, len(v))
    counts = starts[near + 1] - starts[near]  # points x 3
    per_point = counts.sum(axis=1)
    d = np.full(len(points), np.inf)
    first = 0
    while first < len(points):
        # As many points as keep the candidate list near `chunk` long.
        last = first + max(1, int(np.searchsorted(np.cumsum(per_point[first:]), chunk)))
        last = min(last, len(points))
        c = counts[first:last].ravel()
        owner = np.repeat(np.arange(first, last), per_point[first:last])
        begin = np.repeat(starts[near[first:last].ravel()], c)
        step = np.arange(c.sum()) - np.repeat(np.cumsum(c) - c, c)
        cand = f[tris[begin + step]]
        q = closest_on_triangles(points[owner], v[cand[:, 0]], v[cand[:, 1]], v[cand[:, 2]])
        dist = np.linalg.norm(points[owner] - q, axis=1)
        dist[~np.isfinite(dist)] = np.inf  # a triangle without area has no regions
        segments = np.cumsum(per_point[first:last]) - per_point[first:last]
        d[first:last] = np.minimum.reduceat(dist, segments)
        first = last
    # Where every candidate lacked area, Open3D's own figure stands.
    bad = ~np.isfinite(d)
    if bad.any():
        d[bad] = np.linalg.norm(points[bad] - found["points"].numpy()[bad], axis=1)
    return d


def surface_distance(full, full_samples, other, samples, seed, diagonal):
    """Symmetric Hausdorff and RMS distance, as fractions of `diagonal`."""
    ov, of = other
    other_samples = sample_surface(ov, of, samples, seed + 1)
    d_full = distances_to(full_samples, ov, of)
    d_other = distances_to(other_samples, *full)
    hausdorff = max(d_full.max(), d_other.max())
    rms = math.sqrt((np.square(d_full).sum() + np.square(d_other).sum()) / (len(d_full) + len(d_other)))
    return hausdorff / diagonal, rms / diagonal


def run(cmd, what, **kw):
    p = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if p.returncode != 0:
        raise ToolFailure(f"{what} failed ({p.returncode}): {' '.join(cmd)}\n{p.stderr.strip()[-2000:]}")
    return p


def convert(cli, reader, model, out, max_rows=None):
    cmd = [cli, "--reader", reader]
    if max_rows is not None:
        cmd += ["--max-rows", str(max_rows)]
    else:
        cmd += ["--quiet"]
    cmd += [model, "-o", out]
    p = run(cmd, "wrml2lumivex")
    with open(out, encoding="utf-8", newline="") as f:
        return f.read(), p.stderr


def write_ply(path, v, f):
    with open(path, "wb") as out:
        out.write(
            (
                "ply\nformat binary_little_endian 1.0\n"
                f"element vertex {len(v)}\nproperty float x\nproperty float y\nproperty float z\n"
                f"element face {len(f)}\nproperty list uchar int vertex_indices\nend_header\n"
            ).encode()
        )
        out.write(v.astype("<f4").tobytes())
        rec = np.empty(len(f), dtype=[("n", "u1"), ("i", "<i4", 3)])
        rec["n"] = 3
        rec["i"] = f
        out.write(rec.tobytes())


# MeshLab 2020.09's names; quality threshold and weights at their defaults.
# Vertices at the same place are merged first, as the fitter welds them:
# otherwise every triangle of a model written face by face is all boundary.
MLX = """<!DOCTYPE FilterScript>
<FilterScript>
 <filter name="Remove Duplicate Vertices"/>
 <filter name="Simplification: Quadric Edge Collapse Decimation">
  <Param type="RichInt" name="TargetFaceNum" value="{faces}"/>
  <Param type="RichFloat" name="TargetPerc" value="0"/>
  <Param type="RichFloat" name="QualityThr" value="0.3"/>
  <Param type="RichBool" name="PreserveBoundary" value="true"/>
  <Param type="RichFloat" name="BoundaryWeight" value="1"/>
  <Param type="RichBool" name="PreserveNormal" value="true"/>
  <Param type="RichBool" name="PreserveTopology" value="false"/>
  <Param type="RichBool" name="OptimalPlacement" value="true"/>
  <Param type="RichBool" name="PlanarQuadric" value="false"/>
  <Param type="RichFloat" name="PlanarWeight" value="0.001"/>
  <Param type="RichBool" name="QualityWeight" value="false"/>
  <Param type="RichBool" name="AutoClean" value="true"/>
  <Param type="RichBool" name="Selected" value="false"/>
 </filter>
</FilterScript>
"""


def meshlab_decimate(work, v, f, faces):
    src, dst, mlx = (os.path.join(work, n) for n in ("full.ply", "meshlab.ply", "qecd.mlx"))
    write_ply(src, v, f)
    with open(mlx, "w") as out:
        out.write(MLX.format(faces=faces))
    if os.path.exists(dst):
        os.remove(dst)
    run(["meshlabserver", "-i", src, "-o", dst, "-s", mlx], "meshlabserver")
    mesh = o3d.io.read_triangle_mesh(dst)
    mv, mf = np.asarray(mesh.vertices, dtype=np.float64), np.asarray(mesh.triangles, dtype=np.int64)
    if len(mf) == 0:
        raise ToolFailure(f"meshlabserver wrote no triangles to {dst}")
    return mv, mf


def is_subsequence(short, long):
    it = iter(long)
    return all(c in it for c in short)


# "off by about 0.21 % of the model's size"; digit groups may be spaced.
DEVIATION = re.compile(r"off by (?:at most |about )?([0-9][0-9.,\s\u202f\u00a0]*)\s*%")


def reported_deviation(stderr):
    m = DEVIATION.search(stderr)
    if not m:
        return None
    return float(re.sub(r"[\s\u202f\u00a0]", "", m.group(1)).replace(",", ".")) / 100


def note_of(stderr):
    for line in stderr.splitlines():
        m = re.search(r"Fitted to .*", line)
        if m and "warning:" not in line:
            return m.group(0)
    return ""


def measure_model(args, model, full_text, work, budget):
    name = os.path.basename(model)
    fitted_text, stderr = convert(args.cli, args.reader, model, os.path.join(work, "fitted.txt"), budget)
    full, fitted = Script(full_text), Script(fitted_text)
    fv, ff = full.merged()
    diagonal = float(np.linalg.norm(fv.max(axis=0) - fv.min(axis=0)))
    full_samples = sample_surface(fv, ff, args.samples, args.seed)
    # Points on the surface measured against itself: what the measure cannot see below.
    floor = distances_to(full_samples, fv, ff).max() / diagonal
    ours = surface_distance((fv, ff), full_samples, fitted.merged(), args.samples, args.seed, diagonal)

    merged = None
    if args.merged_reference:
        src, dst = os.path.join(work, "reference_in.txt"), os.path.join(work, "reference_out.txt")
        with open(src, "w", encoding="utf-8", newline="") as out:
            out.write(full_text)
        run([args.merged_reference, src, str(fitted.triangles()), dst], "fit_merged_reference")
        with open(dst, encoding="utf-8", newline="") as f:
            merged = surface_distance((fv, ff), full_samples, Script(f.read()).merged(), args.samples, args.seed,
                                      diagonal)

    t0 = time.monotonic()
    mv, mf = meshlab_decimate(work, fv, ff, fitted.triangles())
    meshlab_seconds = time.monotonic() - t0
    theirs = surface_distance((fv, ff), full_samples, (mv, mf), args.samples, args.seed, diagonal)

    full_areas, fitted_areas = full.area_by_colour(), fitted.area_by_colour()
    kept = [c for c in full_areas if c in fitted_areas]
    worst, worst_colour = 1.0, ""
    for c, a in full_areas.items():
        if a > 0:
            r = fitted_areas.get(c, 0.0) / a
            if abs(r - 1) > abs(worst - 1):
                worst, worst_colour = r, c
    deviation = reported_deviation(stderr)
    return {
        "name": name,
        "budget": budget,
        "rows": (full.rows, fitted.rows),
        "triangles": (full.triangles(), fitted.triangles(), len(mf)),
        "ours": ours,
        "meshlab": theirs,
        "merged": merged,
        "meshlab_seconds": meshlab_seconds,
        "worst_area": worst,
        "worst_colour": worst_colour,
        "colours": (len(kept), len(full_areas)),
        "order_kept": is_subsequence(fitted.colours, full.colours),
        "bad": (fitted.bad_faces, fitted.bad_lines),
        "deviation": deviation,
        "note": note_of(stderr),
        "diagonal": diagonal,
        "floor": floor,
    }


def pct(x):
    return f"{100 * x:.4f} %"


# Below this share of the diagonal (about a float's rounding of the
# positions) both are the full surface, as far as the measure can tell:
# their ratio is noise.
UNSEEN = 1e-7


def ratio(ours, theirs):
    if ours < UNSEEN and theirs < UNSEEN:
        return 1.0
    return ours / theirs if theirs > 0 else math.inf


def print_table(results):
    print()
    print(f"| model | rows full → fitted | triangles full → ours (MeshLab's) | ours Hausdorff / RMS "
          f"| MeshLab Hausdorff / RMS | ours ÷ MeshLab | meshoptimizer alone, all merged: Hausdorff / RMS "
          f"| worst colour area | colours kept | reported deviation | Hausdorff within it |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    misses = []
    for r in results:
        (oh, orms), (mh, mrms) = r["ours"], r["meshlab"]
        rh, rr = ratio(oh, mh), ratio(orms, mrms)
        marks = []
        if rh > WORSE_FACTOR or rr > WORSE_FACTOR:
            marks.append(f"**worse than {WORSE_FACTOR}× MeshLab**")
        if r["rows"][1] > r["budget"]:
            marks.append(f"**over the budget of {r['budget']} rows**")
        if abs(r["worst_area"] - 1) > AREA_TOLERANCE:
            marks.append(f"**colour area off by more than {AREA_TOLERANCE:.0%}**")
        kept, total = r["colours"]
        if kept < total:
            marks.append("**colours lost**")
        if not r["order_kept"]:
            marks.append("**colour order changed**")
        if any(r["bad"]):
            marks.append(f"**{r['bad'][0]} bad faces, {r['bad'][1]} unknown lines**")
        dev = r["deviation"]
        within = "—" if dev is None else ("yes" if oh <= dev else f"**no** ({oh / dev:.2f}×)")
        if dev is not None and oh > dev:
            marks.append("**beyond the reported deviation**")
        misses += [f"{r['name']}: {m}" for m in marks]
        print(
            f"| {r['name']} | {r['rows'][0]} → {r['rows'][1]} "
            f"| {r['triangles'][0]} → {r['triangles'][1]} ({r['triangles'][2]}) "
            f"| {pct(oh)} / {pct(orms)} | {pct(mh)} / {pct(mrms)} | {rh:.2f} / {rr:.2f} "
            f"| {'—' if r['merged'] is None else pct(r['merged'][0]) + ' / ' + pct(r['merged'][1])} "
            f"| {r['worst_area']:.3f} {r['worst_colour']} | {kept}/{total} "
            f"| {'none printed' if dev is None else pct(dev)} | {within} |"
        )
    print()
    for r in results:
        print(f"- {r['name']}: the command said \"{r['note'] or 'nothing about fitting'}\"; "
              f"MeshLab took {r['meshlab_seconds']:.1f} s; the measure's floor (the full surface "
              f"against itself) is {pct(r['floor'])}")
    if misses:
        print()
        for m in misses:
            print(f"- MISS {m}")
    return misses


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cli", required=True)
    ap.add_argument("--reader", default="scene")
    ap.add_argument("--budget", type=int, default=30000)
    ap.add_argument("--min-rows", type=int, default=40000)
    ap.add_argument("--max-full-rows", type=int, default=400000)
    ap.add_argument("--samples", type=int, default=200000)
    ap.add_argument("--seed", type=int, default=20260101)
    ap.add_argument("--want", type=int, default=6, help="models wanted; fewer is said, not failed")
    ap.add_argument("--smaller-from", type=int, default=0,
                    help="also fit models of this many rows up to --min-rows, to --smaller-fraction of their rows")
    ap.add_argument("--smaller-fraction", type=float, default=0.5)
    ap.add_argument("--merged-reference",
                    help="bench/fit_merged_reference: also measure meshoptimizer alone on the model merged into one mesh")
    ap.add_argument("models", nargs="+")
    args = ap.parse_args()

    failures = 0
    results = []
    with tempfile.TemporaryDirectory() as work:
        chosen, smaller, skipped = [], [], []
        for model in args.models:
            try:
                text, _ = convert(args.cli, args.reader, model, os.path.join(work, "full.txt"))
            except ToolFailure as e:
                skipped.append((model, str(e).splitlines()[-1]))
                continue
            rows = text.count("\r\n")
            if args.min_rows <= rows <= args.max_full_rows:
                chosen.append((model, text))
            elif args.smaller_from and args.smaller_from <= rows < args.min_rows:
                smaller.append((model, text))
        for model, why in skipped:
            print(f"not readable, left out: {why}")
        print(f"{len(chosen)} of {len(args.models)} models have a plain script of "
              f"{args.min_rows}–{args.max_full_rows} rows (reader {args.reader}):")
        for model, text in chosen:
            print(f"  {model} ({text.count(chr(13) + chr(10))} rows)")
        if len(chosen) < args.want:
            print(f"NOTE: {args.want} models wanted, only {len(chosen)} found")
        for group, budget_of in ((chosen, lambda rows: args.budget),
                                 (smaller, lambda rows: int(rows * args.smaller_fraction))):
            results.append([])
            for model, text in group:
                try:
                    budget = budget_of(text.count("\r\n"))
                    results[-1].append(measure_model(args, model, text, work, budget))
                except ToolFailure as e:
                    failures += 1
                    print(f"FAILED {model}: {e}", file=sys.stderr)
    print(f"\n## Fitted to {args.budget} rows")
    print_table(results[0])
    if smaller:
        print(f"\n## Smaller models ({args.smaller_from}–{args.min_rows - 1} rows), "
              f"each fitted to {args.smaller_fraction:g} of its rows")
        print_table(results[1])
    return 1 if failures or not (chosen or smaller) else 0


if __name__ == "__main__":
    sys.exit(main())
