// Entry point of the page: the style sheet, then the start-up, which runs
// once and is not waited for.
import './styles/tolvane.css';
import { startApp } from './app/start';

void startApp();
