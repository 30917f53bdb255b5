// Entry point of the page: the idle-callback stand-in (before the editor's
// modules, which look for it once), the style sheet, then the start-up,
// which runs once and is not waited for.
import './base/idle-callback';
import './styles/tolvane.css';
import { startApp } from './app/start';

void startApp();
