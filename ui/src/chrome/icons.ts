// Inline icons of the chrome: 16-unit line drawings stroked in the current text
// colour, and the application mark. Built as DOM nodes (not markup strings) so
// that nothing here goes through an HTML parser.

const SVG_NS = 'http://www.w3.org/2000/svg';

export type IconName = 'sun' | 'moon' | 'back' | 'plus';

// The sun's disc is a circle element; these are its eight rays.
function sunRays(): string[] {
  const paths: string[] = [];
  for (let k = 0; k < 8; k++) {
    const angle = (k * 45 * Math.PI) / 180;
    const at = (r: number) => `${(8 + r * Math.cos(angle)).toFixed(2)} ${(8 + r * Math.sin(angle)).toFixed(2)}`;
    paths.push(`M ${at(5.4)} L ${at(7)}`);
  }
  return paths;
}

const ICON_PATHS: Record<IconName, () => string[]> = {
  sun: sunRays,
  // Traced from the upper tip: with these arc flags, starting from the lower
  // tip would swing the outer arc round the wrong centre, out of the box.
  moon: () => ['M 6.46 2.2 A 6 6 0 1 0 13.84 9.36 A 5.4 5.4 0 0 1 6.46 2.2 Z'],
  back: () => ['M 10 3 L 5 8 L 10 13'],
  plus: () => ['M 8 3.5 L 8 12.5', 'M 3.5 8 L 12.5 8'],
};

function svgElement(doc: Document, viewBox: string): SVGSVGElement {
  const svg = doc.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', viewBox);
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('focusable', 'false');
  return svg;
}

/** A 16 by 16 line icon of class `ne-icon ne-icon-<name>`. */
export function createIcon(name: IconName, doc: Document = document): SVGSVGElement {
  const svg = svgElement(doc, '0 0 16 16');
  svg.setAttribute('class', `ne-icon ne-icon-${name}`);
  svg.setAttribute('width', '16');
  svg.setAttribute('height', '16');
  svg.setAttribute('fill', 'none');
  svg.setAttribute('stroke', 'currentColor');
  svg.setAttribute('stroke-width', '1.4');
  svg.setAttribute('stroke-linecap', 'round');
  svg.setAttribute('stroke-linejoin', 'round');
  if (name === 'sun') {
    const disc = doc.createElementNS(SVG_NS, 'circle');
    disc.setAttribute('cx', '8');
    disc.setAttribute('cy', '8');
    disc.setAttribute('r', '3.1');
    svg.appendChild(disc);
  }
  for (const d of ICON_PATHS[name]()) {
    const path = doc.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', d);
    svg.appendChild(path);
  }
  return svg;
}

// The mark: a weather-vane arrow standing on a text cursor, cut out of a
// rounded tile. assets/tolvane.svg draws the same two shapes in colour.
export const APP_MARK_TILE =
  'M 280 64 H 744 A 216 216 0 0 1 960 280 V 744 A 216 216 0 0 1 744 960 H 280 A 216 216 0 0 1 64 744 V 280 A 216 216 0 0 1 280 64 Z';
export const APP_MARK_GLYPH =
  'M 200 248 L 296 248 L 368 320 L 680 320 L 680 240 L 824 352 L 680 464 L 680 384 L 544 384 L 544 728 L 608 728 ' +
  'L 608 792 L 416 792 L 416 728 L 480 728 L 480 384 L 368 384 L 296 456 L 200 456 L 272 352 Z';

/** The application mark in the current text colour (class `ne-empty-mark`). */
export function createAppMark(doc: Document = document): SVGSVGElement {
  const svg = svgElement(doc, '0 0 1024 1024');
  svg.setAttribute('class', 'ne-empty-mark');
  const path = doc.createElementNS(SVG_NS, 'path');
  path.setAttribute('fill', 'currentColor');
  path.setAttribute('fill-rule', 'evenodd');
  path.setAttribute('d', `${APP_MARK_TILE} ${APP_MARK_GLYPH}`);
  svg.appendChild(path);
  return svg;
}
