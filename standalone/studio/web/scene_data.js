// The scene as the viewports draw it, from what /api/scene sends, and the box the views
// are framed on. The calibrated cameras come as /api/scene gives them (not nodes: drawn as
// frustums, never framed on nor picked).

// The box around the geometric nodes' vertices, so that a far camera or light does not
// shrink the object to a corner of the view; a scene without geometry is framed on its
// nodes' positions. [minx, miny, minz, maxx, maxy, maxz].
export function sceneBounds(nodes) {
  const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
  const grow = (x, y, z) => {
    if (x < lo[0]) lo[0] = x; if (x > hi[0]) hi[0] = x;
    if (y < lo[1]) lo[1] = y; if (y > hi[1]) hi[1] = y;
    if (z < lo[2]) lo[2] = z; if (z > hi[2]) hi[2] = z;
  };
  for (const n of nodes) {
    if (!n.geometric) continue;
    const v = n.vertices;
    for (let i = 0; i + 2 < v.length; i += 3) grow(v[i], v[i + 1], v[i + 2]);
  }
  if (lo[0] > hi[0]) for (const n of nodes) grow(...n.position);
  if (lo[0] > hi[0]) return [-1, -1, -1, 1, 1, 1];
  return [...lo, ...hi];
}

// The scene in the JSON form: nodes with plain arrays of numbers.
export function sceneFromJson(json) {
  return {
    nodes: json.nodes.map((n, index) => ({
      index,
      name: n.name,
      geometric: !!n.geometric,
      position: n.position,
      vertices: Float32Array.from(n.vertices || []),
      edges: Uint32Array.from(n.edges || []),
    })),
    reduced: !!json.reduced,
    cameras: json.cameras || [],
  };
}

// The scene in its compact form: the nodes from /api/scene, their geometry from
// /api/scene.bin. Vertices are three little-endian uint16 each, quantised in quantBounds
// (world = lo + q / 65535 * (hi - lo) per axis); edges two little-endian uint32 each,
// indices into the node's own vertices.
export function sceneFromBinary(json, buffer) {
  const [lx, ly, lz, hx, hy, hz] = json.quantBounds || [0, 0, 0, 0, 0, 0];
  const k = [(hx - lx) / 65535, (hy - ly) / 65535, (hz - lz) / 65535];
  const view = new DataView(buffer);
  const little = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
  const nodes = json.nodes.map((n, index) => {
    const vertexCount = n.vertexCount || 0, edgeCount = n.edgeCount || 0;
    if ((n.vertexOffset || 0) + 6 * vertexCount > buffer.byteLength ||
        (n.edgeOffset || 0) + 8 * edgeCount > buffer.byteLength)
      throw new Error(`the geometry of ${n.name} lies outside the ${buffer.byteLength} bytes sent`);
    const vertices = new Float32Array(3 * vertexCount);
    for (let i = 0, at = n.vertexOffset; i < vertices.length; i += 3, at += 6) {
      vertices[i] = lx + view.getUint16(at, true) * k[0];
      vertices[i + 1] = ly + view.getUint16(at + 2, true) * k[1];
      vertices[i + 2] = lz + view.getUint16(at + 4, true) * k[2];
    }
    // Offsets are multiples of 4, so on a little-endian machine the indices are read in place.
    const edges = little && n.edgeOffset % 4 === 0
      ? new Uint32Array(buffer, n.edgeOffset, 2 * edgeCount).slice()
      : Uint32Array.from({ length: 2 * edgeCount }, (_, i) => view.getUint32(n.edgeOffset + 4 * i, true));
    for (let i = 0; i < edges.length; i++)
      if (edges[i] >= vertexCount) throw new Error(`an edge of ${n.name} names vertex ${edges[i]} of ${vertexCount}`);
    return { index, name: n.name, geometric: !!n.geometric, position: n.position, vertices, edges };
  });
  return { nodes, reduced: !!json.reduced, cameras: json.cameras || [] };
}
