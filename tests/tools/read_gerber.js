#!/usr/bin/env node
// Reads Gerber files with the two npm readers installed under tests/ and
// prints, for each file and reader, one JSON line of what that reader made
// of it:
//   {"file", "reader", "errors": [...], "warnings": [...], "units",
//    "undefinedApertures": n, "flashes": n, "strokes": n,
//    "bbox": [minX, minY, maxX, maxY] | null}
// The box is that of the flash points and stroke ends, in the file's units.
// Besides the reader's own errors and warnings, this reports what a plotter
// built on the reader would have to guess or would get wrong: no unit or
// coordinate format before the first coordinate, a draw before any
// interpolation mode, a coordinate with more digits than the declared
// format holds, and a flash or stroke whose aperture is not defined.
//
//   node read_gerber.js FILE...
'use strict'

const fs = require('fs')
const path = require('path')

const modules = path.join(__dirname, '..', 'node_modules')
const gerberParser = require(path.join(modules, 'gerber-parser'))
const {createParser} = require(path.join(modules, '@tracespace', 'parser'))

// What the readers' objects are turned into: the same tally for both.
class Tally {
  constructor(file, reader) {
    this.result = {
      file,
      reader,
      errors: [],
      warnings: [],
      units: null,
      undefinedApertures: 0,
      flashes: 0,
      strokes: 0,
      bbox: null,
    }
    this.defined = new Set()
    this.tool = null
    this.x = 0
    this.y = 0
    this.modeSet = false
    this.unitsSet = false
    this.formatSet = false
    this.missingSetupReported = false
  }

  warn(text) {
    this.result.warnings.push(text)
  }

  error(text) {
    this.result.errors.push(text)
  }

  extend(x, y) {
    if (!Number.isFinite(x) || !Number.isFinite(y)) {
      this.error(`coordinate is not a number: ${x}, ${y}`)
      return
    }
    const box = this.result.bbox
    if (!box) {
      this.result.bbox = [x, y, x, y]
      return
    }
    box[0] = Math.min(box[0], x)
    box[1] = Math.min(box[1], y)
    box[2] = Math.max(box[2], x)
    box[3] = Math.max(box[3], y)
  }

  checkSetup(where) {
    if (this.missingSetupReported) return
    if (!this.unitsSet || !this.formatSet) {
      this.missingSetupReported = true
      this.warn(`${where}: ${this.unitsSet ? '' : 'no units '}` +
                `${this.formatSet ? '' : 'no coordinate format '}before the first coordinate`)
    }
  }

  // op: 'move', 'flash' or 'draw'; x and y: the new position (a missing one
  // keeps its old value).
  operate(op, x, y, where) {
    this.checkSetup(where)
    const nx = x === undefined ? this.x : x
    const ny = y === undefined ? this.y : y
    if (op === 'flash' || op === 'draw') {
      if (this.tool === null || !this.defined.has(this.tool)) {
        this.result.undefinedApertures += 1
        if (this.result.undefinedApertures === 1) {
          this.error(`${where}: ${op} with aperture ${this.tool} that is not defined`)
        }
      }
    }
    if (op === 'flash') {
      this.result.flashes += 1
      this.extend(nx, ny)
    } else if (op === 'draw') {
      if (!this.modeSet) {
        this.modeSet = true  // reported once
        this.warn(`${where}: draw before any interpolation mode`)
      }
      this.result.strokes += 1
      this.extend(this.x, this.y)
      this.extend(nx, ny)
    }
    this.x = nx
    this.y = ny
  }
}

function readWithGerberParser(file, text) {
  const tally = new Tally(file, 'gerber-parser')
  const parser = gerberParser({filetype: 'gerber'})
  parser.on('warning', w => tally.warn(`line ${w.line}: ${w.message}`))
  let objects = []
  try {
    objects = parser.parseSync(text)
  } catch (e) {
    tally.error(`line ${parser.line}: ${e.message}`)
  }
  let done = false
  for (const o of objects) {
    const where = `line ${o.line}`
    if (o.type === 'tool') {
      tally.defined.add(String(o.code))
    } else if (o.type === 'set') {
      if (o.prop === 'tool') tally.tool = String(o.value)
      if (o.prop === 'mode') {
        tally.modeSet = true
        if (o.value !== 'i') tally.warn(`${where}: arc interpolation ${o.value}`)
      }
      if (o.prop === 'units') {
        tally.unitsSet = true
        tally.result.units = o.value
      }
      if (o.prop === 'nota') tally.formatSet = true
    } else if (o.type === 'op') {
      const kind = {int: 'draw', move: 'move', flash: 'flash'}[o.op]
      if (!kind) {
        tally.warn(`${where}: operation "${o.op}" without a D-code`)
        continue
      }
      tally.operate(kind, o.coord.x, o.coord.y, where)
    } else if (o.type === 'done') {
      done = true
    }
  }
  if (parser.format && parser.format.places) {
    checkDigits(tally, text, parser.format.places)
  }
  if (!done) tally.error('no end of file (M02)')
  return tally.result
}

// Coordinates are plain digit strings, leading zeros omitted; the declared
// format must hold every one of them, or a reader that pads the string to
// the format's width reads another number.
function checkDigits(tally, text, places) {
  const width = places[0] + places[1]
  const re = /([XY])([+-]?)(\d+)(?=[XYD])/g
  let m
  while ((m = re.exec(text))) {
    if (m[3].length > width) {
      tally.error(`coordinate ${m[0]} has more digits than the format ` +
                  `${places[0]}.${places[1]} holds`)
      return
    }
  }
}

function tracespaceNumber(text, format, zeroSuppression) {
  if (text.includes('.')) return Number(text)
  const [integers, decimals] = format
  if (zeroSuppression === 'trailing') {
    const sign = text[0] === '-' || text[0] === '+' ? text[0] : ''
    const digits = (sign ? text.slice(1) : text).padEnd(integers + decimals, '0')
    return Number(sign + digits) / Math.pow(10, decimals)
  }
  return Number(text) / Math.pow(10, decimals)
}

function readWithTracespace(file, text) {
  const tally = new Tally(file, '@tracespace/parser')
  let tree = null
  try {
    const parser = createParser()
    parser.feed(text)
    tree = parser.results()
  } catch (e) {
    tally.error(e.message)
    return tally.result
  }
  let format = null
  let zeroSuppression = null
  for (const node of tree.children) {
    const where = node.position ? `line ${node.position.start.line}` : 'somewhere'
    switch (node.type) {
      case 'units':
        tally.unitsSet = true
        tally.result.units = node.units
        break
      case 'coordinateFormat':
        if (!node.format || !node.zeroSuppression) {
          tally.warn(`${where}: coordinate format without digits or zero suppression`)
        } else {
          format = node.format
          zeroSuppression = node.zeroSuppression
          tally.formatSet = true
        }
        break
      case 'toolDefinition':
        tally.defined.add(String(node.code))
        break
      case 'toolChange':
        tally.tool = String(node.code)
        break
      case 'interpolateMode':
        tally.modeSet = true
        if (node.mode !== 'line') tally.warn(`${where}: interpolation mode ${node.mode}`)
        break
      case 'graphic': {
        const kind = {shape: 'flash', segment: 'draw', move: 'move'}[node.graphic]
        if (!kind) {
          tally.warn(`${where}: graphic without an operation code`)
          break
        }
        const c = node.coordinates || {}
        const f = format || [2, 6]
        const z = zeroSuppression || 'leading'
        const x = c.x === undefined ? undefined : tracespaceNumber(c.x, f, z)
        const y = c.y === undefined ? undefined : tracespaceNumber(c.y, f, z)
        tally.operate(kind, x, y, where)
        break
      }
      case 'unimplemented':
        tally.warn(`${where}: not understood: ${JSON.stringify(node.value)}`)
        break
      default:
        break
    }
  }
  if (format) checkDigits(tally, text, format)
  if (!tree.done) tally.error('no end of file (M02)')
  return tally.result
}

function main() {
  const files = process.argv.slice(2)
  if (files.length === 0) {
    process.stderr.write('usage: read_gerber.js FILE...\n')
    process.exit(2)
  }
  for (const file of files) {
    const text = fs.readFileSync(file, 'latin1')
    for (const read of [readWithGerberParser, readWithTracespace]) {
      process.stdout.write(JSON.stringify(read(file, text)) + '\n')
    }
  }
}

main()
