// Writes the probe's data into DIR: probe.png (four coloured quarters),
// probe.wav (clicks on a silent track; the build encodes it to Ogg Vorbis)
// and probe.json (the quarters' colours and the clicks' times, for the test).
//
//   node web/probe/make-data.mjs DIR
//
// Deterministic: the same files every run.
import { mkdirSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';

const dir = process.argv[2];
if (!dir) {
  console.error('usage: node make-data.mjs DIR');
  process.exit(2);
}
mkdirSync(dir, { recursive: true });

function writeAtomically(path, bytes) {
  writeFileSync(path + '.tmp', bytes);
  renameSync(path + '.tmp', path);
}

// --- the image ------------------------------------------------------------------

// Quarters in reading order; no channel repeats a value, so a swapped or
// dropped channel shows.
const quarters = {
  topLeft: [200, 30, 60],
  topRight: [20, 180, 90],
  bottomLeft: [40, 70, 220],
  bottomRight: [250, 240, 10],
};
const SIZE = 64;

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

function png() {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(SIZE, 0);
  header.writeUInt32BE(SIZE, 4);
  header[8] = 8; // bits per channel
  header[9] = 2; // RGB
  const raw = Buffer.alloc(SIZE * (1 + SIZE * 3));
  for (let y = 0; y < SIZE; ++y) {
    raw[y * (1 + SIZE * 3)] = 0; // no filter
    for (let x = 0; x < SIZE; ++x) {
      const q = y < SIZE / 2 ? (x < SIZE / 2 ? quarters.topLeft : quarters.topRight)
                             : (x < SIZE / 2 ? quarters.bottomLeft : quarters.bottomRight);
      raw.set(q, y * (1 + SIZE * 3) + 1 + x * 3);
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// --- the track ------------------------------------------------------------------

const RATE = 44100;
const SECONDS = 30;
const CLICK_SECONDS = 0.04;
const CLICK_HZ = 1000;
// Uneven gaps (0.36 s and 0.72 s), so a track that slipped by a whole gap
// does not line up with the clicks again.
const clicks = [];
for (let k = 0; 1.0 + 0.45 * k + 0.09 * ((3 * k) % 4) < SECONDS - 1; ++k)
  clicks.push(Math.round((1.0 + 0.45 * k + 0.09 * ((3 * k) % 4)) * RATE) / RATE);

function wav() {
  const frames = RATE * SECONDS;
  const data = Buffer.alloc(frames * 4);
  const clickFrames = Math.round(CLICK_SECONDS * RATE);
  for (const t of clicks) {
    const first = Math.round(t * RATE);
    for (let i = 0; i < clickFrames; ++i) {
      // A cosine starts at its peak: the click's first frame is its onset.
      const fade = Math.min(1, (clickFrames - i) / 88);
      const v = Math.round(0.5 * fade * Math.cos((2 * Math.PI * CLICK_HZ * i) / RATE) * 32767);
      data.writeInt16LE(v, (first + i) * 4);
      data.writeInt16LE(v, (first + i) * 4 + 2);
    }
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(2, 22); // stereo
  header.writeUInt32LE(RATE, 24);
  header.writeUInt32LE(RATE * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

writeAtomically(join(dir, 'probe.png'), png());
writeAtomically(join(dir, 'probe.wav'), wav());
writeAtomically(join(dir, 'probe.json'),
  JSON.stringify({ imageSize: SIZE, quarters, rate: RATE, seconds: SECONDS, clicks }, null, 1) + '\n');
