// The calibrated cameras as the views draw them: each a frustum of world segments, from what
// /api/scene gives (its centre, axis and the rays through its photo's corners, distortion
// already undone). A perspective camera is a pyramid from its centre to its photo's corners
// at one depth; an orthographic one a box from its corners' plane to that depth. A small
// triangle on the far rectangle's top edge shows which way the photo is up.
//
// The depth is a third of the way from the camera to the middle of the geometric nodes
// (`bounds`), and never below a tenth of their diagonal: frustums point at what they see
// without reaching it, and a camera right at the object still shows one.

const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const scale = (a, s) => [a[0] * s, a[1] * s, a[2] * s];
const mid = (a, b) => scale(add(a, b), 0.5);

export function frustumDepth(camera, bounds) {
  const centre = [(bounds[0] + bounds[3]) / 2, (bounds[1] + bounds[4]) / 2, (bounds[2] + bounds[5]) / 2];
  const diagonal = Math.hypot(bounds[3] - bounds[0], bounds[4] - bounds[1], bounds[5] - bounds[2]) || 1;
  return Math.max(Math.hypot(...sub(centre, camera.centre)) / 3, diagonal / 10);
}

// { segments: [[a, b], ...], far: [4 points], label: point }, world coordinates.
export function frustum(camera, bounds) {
  const depth = frustumDepth(camera, bounds);
  const ortho = camera.projection === 'orthographic';
  const reach = scale(camera.axis, depth);
  const near = ortho ? camera.corners : camera.corners.map(() => camera.centre);
  const far = camera.corners.map((c) => (ortho ? add(c, reach) : add(camera.centre, scale(c, depth))));
  const segments = [];
  for (let i = 0; i < 4; i++) {
    segments.push([near[i], far[i]], [far[i], far[(i + 1) % 4]]);
    if (ortho) segments.push([near[i], near[(i + 1) % 4]]);
  }
  // Up: the far rectangle's top edge runs from corner 0 to corner 1.
  const top = mid(far[0], far[1]), up = scale(sub(top, mid(far[3], far[2])), 0.25);
  const left = add(far[0], scale(sub(far[1], far[0]), 0.35)), right = add(far[0], scale(sub(far[1], far[0]), 0.65));
  const apex = add(top, up);
  segments.push([left, apex], [apex, right]);
  return { segments, far, label: ortho ? mid(camera.corners[0], camera.corners[2]) : camera.centre };
}
